/*
 * Runs the menu scene: buttons, bound by name through the type registry, open popups, toggle
 * settings or load the gameplay scene. The chosen chapter is left in GameManager and a typed test
 * level in PlayerPrefs, both written before the scene is loaded. The unlock popup remembers its
 * chapter item through a weak reference, which the video reward and the play button look up later.
 * The character is built in steps: Start creates an empty object, and two chained routines add the
 * skeleton and then start its loop.
 */
#include "shell/MenuManager.h"

#include <charconv>
#include <cstddef>
#include <string>

#include "ads/AdController.h"
#include "engine/anim/Animator.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/anim/SkeletonAnimator.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Shown.h"
#include "engine/core/Transform.h"
#include "engine/core/WeakRef.h"
#include "engine/data/NumberText.h"
#include "engine/data/TypeRegistry.h"
#include "engine/log/Debug.h"
#include "engine/settings/PlayerPrefs.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "shell/ChapterItem.h"
#include "shell/DevOptions.h"
#include "shell/GameManager.h"
#include "shell/privacy/PrivacyPopup.h"

using Engine::SetShown;

namespace {
// Waited twice in a row, before the skeleton is added and again before its animation is set, so
// the loop begins no sooner than about 0.02 s after Start.
constexpr float SKELETON_DELAY_SECONDS = 0.01f;
constexpr const char* CHARACTER_LOOP = "WinAnimation";

// Silent when there is no GameManager, so the handlers still do the rest of their work without
// one.
void ButtonSoundNow() {
    if (GameManager::Instance) GameManager::Instance->PLaySoundButton();
}

// A missing key reads as 1, so a setting the player never touched shows its "on" icon; a stored
// value other than 1 shows "off".
void ShowPair(Engine::GameObject* on, Engine::GameObject* off, std::string_view key) {
    const bool enabled = Engine::PlayerPrefs::GetInt(key, 1) == 1;
    SetShown(on, enabled);
    SetShown(off, !enabled);
}
}  // namespace

void MenuManager::Awake() { Instance = this; }

void MenuManager::Start() {
    Instance = this;
    const bool dev = DevOptions::Enabled();
    // The panel, when set, hides or shows the whole level jump. Without one, the dropdown and the
    // input field are hidden separately, and with the developer options on they stay as the scene
    // placed them.
    if (panelLevelTest) {
        SetShown(panelLevelTest, dev);
    } else if (!dev) {
        if (dropTest) SetShown(dropTest->gameObject, false);
        if (levelTest) SetShown(levelTest->gameObject, false);
    }

    // The rest of Start needs the placed character, so the method ends here without it; anything
    // unrelated to the character belongs above this check.
    if (!anim) {
        Engine::Debug::LogWarning("MenuManager: no character animator set; the menu shows no character");
        return;
    }
    // The placed character is only a pattern: it is hidden, and its position, scale, skeleton data
    // and mask setting go to the new object.
    SetShown(anim->gameObject, false);
    spineNew = Engine::GameObject::Create("spineNew");
    spineNewRef = spineNew;
    // The parent is set first because the position and scale copied below are local, that is,
    // relative to it.
    if (parentC) spineNew->transform->SetParent(parentC, false);
    spineNew->transform->SetLocalPosition(anim->transform->LocalPosition());
    spineNew->transform->SetLocalScale(anim->transform->LocalScale());
    // Without this component the skeleton data and mask keep their defaults, and the routine still
    // runs with those.
    if (auto* placed = anim->gameObject->GetComponent<Engine::SkeletonAnimator>()) {
        spineDataNew = placed->skeletonDataAsset;
        spineMaskNew = placed->maskInteraction;
    }
    StartCoroutine("addSketonNew", addSketonNew());
}

Engine::Routine MenuManager::addSketonNew() {
    co_await Engine::WaitForSeconds{SKELETON_DELAY_SECONDS};
    Engine::GameObject* target = spineNewRef.Get();
    // The object may have been destroyed during the wait; ending here also means that the
    // animation step is never started.
    if (!target) co_return;
    auto* skeleton = target->AddComponent<Engine::SkeletonAnimation>();
    skeleton->skeletonDataAsset = spineDataNew;
    skeleton->maskInteraction = spineMaskNew;
    // Comes after the data and mask are assigned, so that both are in place when the skeleton is
    // set up.
    skeleton->Initialize();
    if (anim) SetShown(anim->gameObject, false);
    StartCoroutine("runAniDefault", runAniDefault());
}

// Last step of the character: looks up the object and its skeleton again after the wait, then
// plays the animation on track 0, with `true` making it loop.
Engine::Routine MenuManager::runAniDefault() {
    co_await Engine::WaitForSeconds{SKELETON_DELAY_SECONDS};
    Engine::GameObject* target = spineNewRef.Get();
    if (!target) co_return;
    if (auto* skeleton = target->GetComponent<Engine::SkeletonAnimation>())
        skeleton->AnimationState().SetAnimation(0, CHARACTER_LOOP, true);
}

void MenuManager::OnEnable() { resetUI(); }

void MenuManager::OnDestroy() {
    // Cleared only while it still points here: if another menu has already taken over Instance,
    // destroying this one must not wipe it.
    if (Instance == this) Instance = nullptr;
}

// Reads the stored settings afresh and keeps no copy, so it has to be called after a change has
// been stored.
void MenuManager::resetUI() {
    ShowPair(musicOn, musicOff, GameManager::KEY_MUSIC);
    ShowPair(soundOn, soundOff, GameManager::KEY_SOUND);
    ShowPair(vibrateOn, vibrateOff, GameManager::KEY_VIBRATE);
}

void MenuManager::ClickButtonTapToStart() {
    if (GameManager::Instance) {
        GameManager::Instance->PLaySoundButton();
        // Set before the load, so the choice is in place when the gameplay scene starts; without a
        // GameManager the scene is loaded all the same.
        GameManager::Instance->currentChapter = Chapter::Max;
    }
    Engine::SceneManager::LoadScene("GamePlay");
}

void MenuManager::ClickButtonSetting() {
    ButtonSoundNow();
    SetShown(popupSetting, true);
    // The privacy row goes under the vibrate row (the parent of its icons).
    if (vibrateOn && vibrateOn->transform->Parent())
        PrivacyPopup::ShowEntryAfter(vibrateOn->transform->Parent()->gameObject, true);
}

void MenuManager::ClickButtonCloseSetting() {
    ButtonSoundNow();
    SetShown(popupSetting, false);
}

void MenuManager::ButtonMusic() {
    ButtonSoundNow();
    if (GameManager::Instance) GameManager::Instance->SetupMusic();
    // The refresh comes last because the icons follow PlayerPrefs; run before the toggle, it would
    // show the old state.
    resetUI();
}

void MenuManager::ButtonSound() {
    ButtonSoundNow();
    if (GameManager::Instance) GameManager::Instance->SetupSound();
    resetUI();
}

void MenuManager::ButtonVibrate() {
    ButtonSoundNow();
    if (GameManager::Instance) GameManager::Instance->SetupVibrate();
    resetUI();
}

void MenuManager::ClickButtonSelectChapter(int) {}

void MenuManager::ShowPopupUnlockChapter(int number, ChapterItem* chapterItem) {
    SetShown(popupUnlock, true);
    // The popup object is reused, so it goes back to the locked view in case the last chapter
    // shown ended on the unlocked one.
    ShowUnlockView(false);
    if (textPopupUnlock) textPopupUnlock->SetText(std::to_string(number));
    itemCurrent = chapterItem;
    itemCurrentRef = chapterItem;
    if (iconModePopupUnlock && chapterItem) {
        // The chapter's enum value is the picture's index, so value 2 takes the third entry. A
        // value past the end of the list keeps the previous picture and logs a warning.
        const auto index = static_cast<std::size_t>(chapterItem->type);
        if (index < iconChapter.size()) iconModePopupUnlock->sprite = iconChapter[index];
        else Engine::Debug::LogWarning("MenuManager: no chapter picture for index " + std::to_string(index));
    }
    ButtonSoundNow();
}

// Only hides the popup: the remembered chapter stays, so a reward that arrives after closing still
// unlocks it.
void MenuManager::ClocePopupUnlockChapter() {
    SetShown(popupUnlock, false);
    ButtonSoundNow();
}

void MenuManager::WatchAdsUnlockChapter() {
    ButtonSoundNow();
    // The reward may arrive after the menu (and its buttons) were unloaded.
    Engine::WeakRef<MenuManager> self(this);
    // The chapter is looked up when the reward arrives, so it is the one whose popup was opened
    // last. The second callback is empty: the popup stays on the locked view unless the reward
    // callback runs.
    AdController::Instance()->ShowRewardBasedVideo(
        [self] {
            MenuManager* menu = self.Get();
            if (!menu) return;
            ChapterItem* chapter = menu->itemCurrentRef.Get();
            if (!chapter) return;
            chapter->UnLock();
            // Paid for: no second offer, only the way in.
            menu->ShowUnlockView(true);
        },
        [] {}, AdController::PLACEMENT_UNLOCK);
}

// Does nothing when no popup was opened before or the chapter item has since been destroyed.
void MenuManager::PlayUnlockedChapter() {
    if (ChapterItem* chapter = itemCurrentRef.Get()) chapter->loadChapter();
}

// Title and views change together, so exactly one of the two views is shown at a time.
void MenuManager::ShowUnlockView(bool unlocked) {
    if (titlePopupUnlock) titlePopupUnlock->SetText(unlocked ? "CHAPTER UNLOCKED" : "LOCKED CHAPTER");
    SetShown(lockedPopupUnlock, !unlocked);
    SetShown(unlockedPopupUnlock, unlocked);
}

void MenuManager::goLevelTest() {
    if (!GameManager::Instance) {
        Engine::Debug::LogWarning("MenuManager: level jump without a GameManager");
        return;
    }
    // -1 matches no case below, so without a dropdown the jump stays in the chapter GameManager
    // already holds.
    const int index = dropTest ? dropTest->value : -1;
    // The dropdown's entries must keep this order, which is the menu's own and not taken from the
    // enum's values.
    switch (index) {
        case 0: GameManager::Instance->currentChapter = Chapter::Max; break;
        case 1: GameManager::Instance->currentChapter = Chapter::Cheating; break;
        case 2: GameManager::Instance->currentChapter = Chapter::Circle; break;
        case 3: GameManager::Instance->currentChapter = Chapter::Human; break;
        case 4: GameManager::Instance->currentChapter = Chapter::Around; break;
        default: break;
    }
    const std::string typed = levelTest ? levelTest->text : std::string();
    int level = 0;
    const char* end = typed.data() + typed.size();
    const auto [ptr, ec] = Engine::NumberText::Parse(typed.data(), end, level);
    // The number must use up the whole text: "12" is accepted, while "12a" leaves characters over
    // and is refused, with no level stored and no scene loaded.
    if (typed.empty() || ec != std::errc() || ptr != end) {
        Engine::Debug::LogWarning("MenuManager: level jump needs a decimal level number, got \"" + typed + "\"");
        return;
    }
    // The key depends on the chapter, so the switch has to run first. The level replaces that
    // chapter's stored progress, and its range is not checked here.
    Engine::PlayerPrefs::SetInt(GameManager::LevelKey(GameManager::Instance->currentChapter), level);
    Engine::SceneManager::LoadScene("GamePlay");
}

// Scene data and button bindings refer to these strings, so a renamed member must keep its old
// string or the scenes must change with it.
void MenuManager::RegisterType() {
    Engine::TypeRegistry::Register<MenuManager>("MenuManager")
        .Field("popupUnlock", &MenuManager::popupUnlock)
        .Field("iconModePopupUnlock", &MenuManager::iconModePopupUnlock)
        .Field("textPopupUnlock", &MenuManager::textPopupUnlock)
        .Field("titlePopupUnlock", &MenuManager::titlePopupUnlock)
        .Field("lockedPopupUnlock", &MenuManager::lockedPopupUnlock)
        .Field("unlockedPopupUnlock", &MenuManager::unlockedPopupUnlock)
        .Field("iconChapter", &MenuManager::iconChapter)
        .Field("popupSetting", &MenuManager::popupSetting)
        .Field("musicOn", &MenuManager::musicOn)
        .Field("musicOff", &MenuManager::musicOff)
        .Field("soundOn", &MenuManager::soundOn)
        .Field("soundOff", &MenuManager::soundOff)
        .Field("vibrateOn", &MenuManager::vibrateOn)
        .Field("vibrateOff", &MenuManager::vibrateOff)
        .Field("anim", &MenuManager::anim)
        .Field("parentC", &MenuManager::parentC)
        .Field("dropTest", &MenuManager::dropTest)
        .Field("levelTest", &MenuManager::levelTest)
        .Field("panelLevelTest", &MenuManager::panelLevelTest)
        .Method("ClickButtonTapToStart", &MenuManager::ClickButtonTapToStart)
        .Method("ClickButtonSetting", &MenuManager::ClickButtonSetting)
        .Method("ClickButtonCloseSetting", &MenuManager::ClickButtonCloseSetting)
        .Method("ButtonMusic", &MenuManager::ButtonMusic)
        .Method("ButtonSound", &MenuManager::ButtonSound)
        .Method("ButtonVibrate", &MenuManager::ButtonVibrate)
        .Method("ClickButtonSelectChapter", &MenuManager::ClickButtonSelectChapter)
        .Method("ClocePopupUnlockChapter", &MenuManager::ClocePopupUnlockChapter)
        .Method("WatchAdsUnlockChapter", &MenuManager::WatchAdsUnlockChapter)
        .Method("PlayUnlockedChapter", &MenuManager::PlayUnlockedChapter)
        .Method("goLevelTest", &MenuManager::goLevelTest);
}
