/*
 * Runs the gameplay scene's screen: it shows the tool, panel, buttons and tutorial that suit the
 * current level, and passes the player's clicks on. Progress decisions belong to `flow`: Start
 * begins it, and the next, hint and skip buttons call into it. Levels reach the scene through the
 * LevelHost slot, which Awake points at `flow`. Sounds and settings go to GameManager when one
 * exists, while the setting icons are drawn from the stored values. Most display methods first
 * hide everything and then show what applies, so nothing is left over from the level before.
 */
#include "shell/GamePlayManager.h"

#include "ads/AdController.h"

#include <array>
#include <cstddef>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Shown.h"
#include "engine/core/Transform.h"
#include "engine/core/WeakRef.h"
#include "engine/data/TypeRegistry.h"
#include "engine/log/Debug.h"
#include "engine/random/Random.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Sprite.h"
#include "engine/settings/PlayerPrefs.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "levels/core/LevelManager.h"
#include "levels/core/ModeTable.h"
#include "levels/drag/DragState.h"
#include "shell/GameManager.h"
#include "shell/privacy/PrivacyPopup.h"

using Engine::GameObject;
using Engine::PlayerPrefs;
using Engine::SetShown;

// A chapter value outside the table yields the main line's row, so the reference is valid for any
// input.
const GamePlayManager::ChapterInfo& GamePlayManager::InfoOf(Chapter chapter) { return ChapterTable::Of(chapter); }

std::string GamePlayManager::LevelPath(Chapter chapter, int level) { return LevelFlow::LevelPath(chapter, level); }

// listModes and posOld must be filled before a level is set up, since the set-up hides tools
// through the one and places the glasses with the other. The tools are hidden here so that none
// shows before a mode asks for it.
void GamePlayManager::Awake() {
    Instance = this;
    LevelHost::SetInstance(&flow);
    listModes = {modeDraw_Line, modeDelete_Erase, modeSearch_Glass, modeXray_Glass};
    // Taken from the search glass alone, but used as the resting place of both glasses.
    if (modeSearch_Glass) posOld = modeSearch_Glass->transform->LocalPosition();
    for (GameObject* tool : listModes) SetShown(tool, false);
    SetShown(music, false);
    SetShown(sound, false);
    SetShown(vibrate, false);
}

// Begin waits for Start so that the lists and the LevelHost slot from Awake are ready.
void GamePlayManager::Start() {
    flow.Begin();
    resetUI();
}

// Instance is cleared only while it is still this object, so a controller that registered later
// stays reachable.
void GamePlayManager::OnDestroy() {
    if (Instance == this) Instance = nullptr;
    LevelHost::ClearInstance(&flow);
}

// These three read the same table row: for Chapter::Human they give "levelschapterhuman", 25 and
// "HUMAN". The first is the template folder, the last the title the player sees.
std::string GamePlayManager::getNameLevel() const { return std::string(InfoOf(CurrentChapter()).folder); }
int GamePlayManager::getLevelMax() const { return InfoOf(CurrentChapter()).levelCount; }
std::string GamePlayManager::getNameLevelNew() const { return std::string(InfoOf(CurrentChapter()).displayName); }

// Clears the tools, panels, buttons and tutorials before the popup opens, so no control of a level
// stays beside it.
void GamePlayManager::OfferWayBackToMenu() {
    for (GameObject* tool : listModes) SetShown(tool, false);
    for (GameObject* panel : listUIMode) SetShown(panel, false);
    SetShown(btnHint, false);
    SetShown(btnSkip, false);
    SetShown(btnNext, false);
    HideTutorials();
    ShowCompleteChapterPopup();
}

void GamePlayManager::ShowCompleteChapterPopup() {
    const Chapter chapter = CurrentChapter();
    if (textChapter) textChapter->SetText(getNameLevelNew());
    // The enum value doubles as the picture's index, so listAvatarChapter must follow the order of
    // Chapter: Circle takes entry 2. With a shorter list the picture already set stays.
    const auto index = static_cast<std::size_t>(chapter);
    if (avatarChapter && index < listAvatarChapter.size()) avatarChapter->sprite = listAvatarChapter[index];
    SetShown(popupCompleteChapter, true);
}

void GamePlayManager::PlayButtonSound() const {
    if (GameManager::Instance) GameManager::Instance->PLaySoundButton();
}

// Undoes what the last level and its win left behind: moved glasses, the emoji, the next button,
// and hint and skip buttons hidden by a click. Any new element that a level changes needs its
// reset here too.
void GamePlayManager::ShowLevelSetUp(LevelManager& level, int number) {
    if (modeSearch_Glass) modeSearch_Glass->transform->SetLocalPosition(posOld);
    if (modeXray_Glass) modeXray_Glass->transform->SetLocalPosition(posOld);
    // Reads levelManager and not the `level` argument, so levelManager must already point to the
    // new level when this method is called.
    onOffMode();

    if (textLevel) textLevel->SetText("Level " + std::to_string(number));
    if (textQuest) textQuest->SetText(level.textQuest);

    SetShown(fx_emoji, false);
    SetShown(btnHint, true);
    SetShown(btnSkip, true);
    SetShown(btnNext, false);
    // The tutorial numbers belong to the main line; without this test level 4 of another chapter
    // would open the main line's overlay.
    if (CurrentChapter() == Chapter::Max) ShowTutorialFor(number);
}

// Hides all tools and panels first, so changing from one mode to another cannot leave two on
// screen. With no level loaded it stops there.
void GamePlayManager::onOffMode() {
    for (GameObject* tool : listModes) SetShown(tool, false);
    for (GameObject* panel : listUIMode) SetShown(panel, false);
    if (!levelManager) return;

    const ModeRules* rules = ModeTable::Find(levelManager->mode);
    if (!rules) return;  // a mode with no behaviour shows no tool
    SetShown(Tool(rules->tool), true);
    const int panel = rules->panel;
    // A negative index means the mode has no panel; it is tested before the cast, which would turn
    // it into a huge number.
    if (panel >= 0 && static_cast<std::size_t>(panel) < listUIMode.size()) SetShown(listUIMode[panel], true);
    // Runs last, when the mode's tool and panel are already visible.
    if (rules->toolShown) rules->toolShown();
}

// Overlay names and levels differ: level 5 opens tutorial_lv7 and level 6 opens tutorial_lv8. The
// FIRST_ constants are case labels, so they must differ from each other and from the numbers used
// here, or the switch does not compile.
void GamePlayManager::ShowTutorialFor(int level) {
    // The overlay names do not follow the level numbers.
    switch (level) {
        case 1:
            // The draw hint of the first level starts here, just before its overlay.
            if (levelManager) levelManager->ShowHintDraw();
            SetShown(tutorial_lv1, true);
            break;
        case 4: SetShown(tutorial_lv3, true); break;
        case 5: SetShown(tutorial_lv7, true); break;
        case 6: SetShown(tutorial_lv8, true); break;
        case 13: SetShown(tutorial_lv13, true); break;
        // Where each remaining mode first appears.
        case FIRST_DRAG_LEVEL: SetShown(tutorial_drag, true); break;
        case FIRST_SEARCH_LEVEL: SetShown(tutorial_search, true); break;
        case FIRST_XRAY_LEVEL: SetShown(tutorial_xray, true); break;
        default: break;
    }
}

// Lists all the overlays, not just the one that is open, so callers need not know which level
// opened what. A new overlay must be added here, or it stays up after a win.
void GamePlayManager::HideTutorials() {
    for (GameObject* overlay : {tutorial_lv1, tutorial_lv2, tutorial_lv3, tutorial_lv7, tutorial_lv8, tutorial_lv13,
                                tutorial_drag, tutorial_search, tutorial_xray})
        SetShown(overlay, false);
}

void GamePlayManager::ShowWin(LevelManager* level, float timeDelay) {
    // The coroutine stops before the tween is killed; the other way round it could start a new
    // move on its next round.
    StopCoroutine("ShowTutDrag");
    if (modeDrag_Tut) {
        Engine::Tweens::Kill(modeDrag_Tut);
        modeDrag_Tut->gameObject->SetActive(false);
    }

    for (GameObject* tool : listModes) SetShown(tool, false);
    // The loop above has just hidden the x-ray glass too; in this mode it comes back and stays
    // visible through the win.
    if (level && level->mode == GameMode::Xray) SetShown(modeXray_Glass, true);

    if (fxWin) fxWin->Play();

    if (fx_emoji) {
        fx_emoji->gameObject->SetActive(true);
        if (level) {
            // typeEmoji picks the material by position in the list; a value past its end keeps the
            // material of an earlier win.
            const auto index = static_cast<std::size_t>(level->typeEmoji);
            if (index < listMaterialEmoji.size()) fx_emoji->material = listMaterialEmoji[index];
        }
        // A level may name the spot for the emoji. Without one it appears at height 0, at a random
        // x between -EMOJI_RANDOM_X and EMOJI_RANDOM_X.
        if (level && level->posEmoji) {
            fx_emoji->transform->SetPosition(level->posEmoji->Position());
        } else {
            const float x = Engine::Random::Range(-EMOJI_RANDOM_X, EMOJI_RANDOM_X);
            fx_emoji->transform->SetPosition({x, 0.0f, 0.0f});
        }
        fx_emoji->Play();
    }

    HideTutorials();
    SetShown(btnHint, false);
    SetShown(btnSkip, false);

    // The button waits timeDelay seconds; hint and skip are already hidden, so neither can be
    // pressed meanwhile.
    Invoke("ShowButtonNext", timeDelay, [this] { ShowButtonNext(); });
}

void GamePlayManager::CueNextButton() {
    // The button is still hidden; its animator starts the state once shown.
    if (!btnNext) return;
    if (auto* animator = btnNext->GetComponent<Engine::Animator>()) animator->Play("buttonNextAnimation");
}

// Asks the state again because it may have changed during the delay; a late call outside the win
// state then shows nothing.
void GamePlayManager::ShowButtonNext() {
    if (gameState == GameState::Win) SetShown(btnNext, true);
}

// A granted skip comes through here as well, so it counts towards the advertisement cadence just
// like a tap on the next button.
void GamePlayManager::ClickButtonNext() {
    if (GameManager::Instance) {
        GameManager::Instance->PLaySoundButton();
        GameManager::Instance->PlaySoundNext();
    }
    flow.MoveToNextLevel();

    // Interstitial cadence: every third move to a next level asks for one.
    AdController::OnMoveToNextLevel(countLevelShowAds);
}

void GamePlayManager::RequestRewardedVideo(const std::string& placement, std::function<void()> onReward) {
    // The reward runs on the main thread once the video was watched; with no
    // video available nothing runs at all. The closed step does nothing here.
    AdController::Instance()->ShowRewardBasedVideo(
        std::move(onReward), [] {}, placement);
}

void GamePlayManager::ClickButtonHint() {
    // Logged at the click, before the video is asked for, so the event counts requests and not
    // hints given. Level 12 logs "Hint_12".
    LevelFlow::LogLevelEvent("Hint_" + std::to_string(currentLevel));
    PlayButtonSound();
    // Hidden until the next level's set-up, whatever the video does.
    SetShown(btnHint, false);
    SetShown(btnSkip, false);
    // The scene can be left before the reward arrives; the weak reference then yields null and the
    // reward does nothing.
    Engine::WeakRef<GamePlayManager> self(this);
    RequestRewardedVideo(AdController::PLACEMENT_HINT, [self] {
        if (GamePlayManager* controller = self.Get()) controller->flow.ShowHint();
    });
}

// The buttons stay visible, unlike after a hint click, so a player who gets no reward can try
// again.
void GamePlayManager::ClickButtonSkip() {
    // No button sound and no win effects on a skip.
    LevelFlow::LogLevelEvent("Skip_" + std::to_string(currentLevel));
    Engine::WeakRef<GamePlayManager> self(this);
    RequestRewardedVideo(AdController::PLACEMENT_SKIP, [self] {
        GamePlayManager* controller = self.Get();
        // Skip can refuse by returning false, and then the level stays as it is; only a granted
        // skip moves on.
        if (controller && controller->flow.Skip()) controller->ClickButtonNext();
    });
}

// Repeats the pointing hand that shows where to drag, once every DRAG_HINT_REPEAT_SECONDS, until
// the level is won. A round that lacks a level, an item, a target or the hand itself shows nothing
// and tries again after the wait.
Engine::Routine GamePlayManager::ShowTutDrag() {
    for (;;) {
        // Fetched anew each round, because the level can be replaced or gone after a wait.
        LevelManager* level = levelManager;
        if (level && DragState::Of(*level).itemDrag && DragState::Of(*level).posSuccessDrag && modeDrag_Tut &&
            gameState != GameState::Win) {
            // Puts the hand back on the item's present position, so each round starts from where
            // the player has left the item.
            modeDrag_Tut->SetPosition(DragState::Of(*level).itemDrag->transform->Position());
            modeDrag_Tut->gameObject->SetActive(true);
            Engine::Tweens::DoMove(modeDrag_Tut, DragState::Of(*level).posSuccessDrag->Position(),
                                   DRAG_HINT_MOVE_SECONDS);
        }
        co_await Engine::WaitForSeconds{DRAG_HINT_REPEAT_SECONDS};
        // Tested after the wait, so the routine ends by itself on the first wake-up after a win
        // even if ShowWin has not stopped it.
        if (gameState == GameState::Win) co_return;
    }
}

void GamePlayManager::ClickButtonSetting() {
    PlayButtonSound();
    if (settingAnimator) settingAnimator->Play("SettingsOn");
    // The music icon's visibility is the record of whether the settings are open; there is no
    // separate flag. Hidden gives true and opens all three, visible gives false and closes them.
    const bool shown = !(music && music->gameObject->ActiveSelf());
    SetShown(music, shown);
    SetShown(sound, shown);
    SetShown(vibrate, shown);
    // The toggles open in the top bar, over the level title, and leave the quest clear.
    if (textLevel) textLevel->gameObject->SetActive(!shown);
    PrivacyPopup::ShowEntryAfter(vibrate ? vibrate->gameObject : nullptr, shown);
}

// The toggle runs before the click, so switching sound off clicks silently.
void GamePlayManager::ButtonMusic() {
    if (GameManager::Instance) GameManager::Instance->SetupMusic();
    PlayButtonSound();
    // Must follow the toggle, since the icons are drawn from the value it has just stored.
    resetUI();
}

void GamePlayManager::ButtonSound() {
    // Switching sound on therefore makes this click audible.
    if (GameManager::Instance) GameManager::Instance->SetupSound();
    PlayButtonSound();
    resetUI();
}

void GamePlayManager::ButtonVibrate() {
    if (GameManager::Instance) GameManager::Instance->SetupVibrate();
    PlayButtonSound();
    resetUI();
}

// Reads the stored values directly, so the icons are right even without a GameManager. A missing
// value counts as on and anything other than 1 as off, the same rule the toggles use.
void GamePlayManager::resetUI() {
    if (music) music->sprite = PlayerPrefs::GetInt(GameManager::KEY_MUSIC, 1) == 1 ? musicOn : musicOff;
    if (sound) sound->sprite = PlayerPrefs::GetInt(GameManager::KEY_SOUND, 1) == 1 ? soundOn : soundOff;
    if (vibrate) vibrate->sprite = PlayerPrefs::GetInt(GameManager::KEY_VIBRATE, 1) == 1 ? vibrateOn : vibrateOff;
}

// Progress was stored at the win or skip; nothing else to save.
void GamePlayManager::ClickButtonMenu() {
    PlayButtonSound();
    Engine::SceneManager::LoadScene("Menu1");
}

void GamePlayManager::ClickButtonCompleteChapter() {
    PlayButtonSound();
    Engine::SceneManager::LoadScene("Menu1");
}

// ---------------------------------------------------------------- what levels ask of the scene

GameObject* GamePlayManager::Tool(ModeTool tool) const {
    // None, like a value outside the enum, falls through to the null result. With no default
    // label, a compiler can warn when a new tool has no case here.
    switch (tool) {
        case ModeTool::DrawLine: return modeDraw_Line;
        case ModeTool::EraseBrush: return modeDelete_Erase;
        case ModeTool::SearchGlass: return modeSearch_Glass;
        case ModeTool::XrayGlass: return modeXray_Glass;
        case ModeTool::None: break;
    }
    return nullptr;
}

void GamePlayManager::HideOverlay(LevelOverlay overlay) {
    // The overlay names do not follow the level numbers.
    switch (overlay) {
        // Closes what ShowTutorialFor opened: EraseFirst belongs to main-line level 5, EraseSecond
        // to level 6 and SearchGlass to level 13.
        case LevelOverlay::EraseFirst: SetShown(tutorial_lv7, false); break;
        case LevelOverlay::EraseSecond: SetShown(tutorial_lv8, false); break;
        case LevelOverlay::SearchGlass: SetShown(tutorial_lv13, false); break;
    }
}

// ShowWin stops the routine by this same name, so the two strings must match.
void GamePlayManager::StartDragHint() { StartCoroutine("ShowTutDrag", ShowTutDrag()); }

// Read from storage at each call, so a change of the setting counts from the next question on.
bool GamePlayManager::VibrationOn() const { return PlayerPrefs::GetInt(GameManager::KEY_VIBRATE, 1) == 1; }

// GameManager is placed in the first scene only; without one, this and the following sound calls
// stay silent.
void GamePlayManager::PlaySoundWin() {
    if (GameManager::Instance) GameManager::Instance->PlaySoundWin();
}

void GamePlayManager::PlaySoundItems() {
    if (GameManager::Instance) GameManager::Instance->PlaySoundItems();
}

void GamePlayManager::PlaySoundMiss() {
    if (GameManager::Instance) GameManager::Instance->PlaySoundMiss();
}

void GamePlayManager::PlaySoundDot() {
    if (GameManager::Instance) GameManager::Instance->PlaySoundDot();
}

void GamePlayManager::PlaySoundWrong() {
    if (GameManager::Instance) GameManager::Instance->PlaySoundWrong();
}

void GamePlayManager::SetRubbing(float loudness) {
    if (GameManager::Instance) GameManager::Instance->SetRubbing(loudness);
}

// listModes is not registered because Awake builds it from the four tool fields, which are. The
// scene fills the registered fields, so any of them may be null, and the methods above test for
// that before they use one.
void GamePlayManager::RegisterType() {
    Engine::TypeRegistry::Register<GamePlayManager>("GamePlayManager")
        .Field("textLevel", &GamePlayManager::textLevel)
        .Field("textQuest", &GamePlayManager::textQuest)
        .Field("btnHint", &GamePlayManager::btnHint)
        .Field("btnSkip", &GamePlayManager::btnSkip)
        .Field("btnNext", &GamePlayManager::btnNext)
        .Field("fxWin", &GamePlayManager::fxWin)
        .Field("tutorial_lv1", &GamePlayManager::tutorial_lv1)
        .Field("tutorial_lv2", &GamePlayManager::tutorial_lv2)
        .Field("tutorial_lv3", &GamePlayManager::tutorial_lv3)
        .Field("tutorial_lv7", &GamePlayManager::tutorial_lv7)
        .Field("tutorial_lv8", &GamePlayManager::tutorial_lv8)
        .Field("tutorial_lv13", &GamePlayManager::tutorial_lv13)
        .Field("tutorial_drag", &GamePlayManager::tutorial_drag)
        .Field("tutorial_search", &GamePlayManager::tutorial_search)
        .Field("tutorial_xray", &GamePlayManager::tutorial_xray)
        .Field("music", &GamePlayManager::music)
        .Field("sound", &GamePlayManager::sound)
        .Field("vibrate", &GamePlayManager::vibrate)
        .Field("musicOn", &GamePlayManager::musicOn)
        .Field("musicOff", &GamePlayManager::musicOff)
        .Field("soundOn", &GamePlayManager::soundOn)
        .Field("soundOff", &GamePlayManager::soundOff)
        .Field("vibrateOn", &GamePlayManager::vibrateOn)
        .Field("vibrateOff", &GamePlayManager::vibrateOff)
        .Field("settingAnimator", &GamePlayManager::settingAnimator)
        .Field("hintObject", &GamePlayManager::hintObject)
        .Field("fx_emoji", &GamePlayManager::fx_emoji)
        .Field("listMaterialEmoji", &GamePlayManager::listMaterialEmoji)
        .Field("modeDraw_Line", &GamePlayManager::modeDraw_Line)
        .Field("modeDelete_Erase", &GamePlayManager::modeDelete_Erase)
        .Field("modeSearch_Glass", &GamePlayManager::modeSearch_Glass)
        .Field("modeXray_Glass", &GamePlayManager::modeXray_Glass)
        .Field("modeDrag_Tut", &GamePlayManager::modeDrag_Tut)
        .Field("listUIMode", &GamePlayManager::listUIMode)
        .Field("popupCompleteChapter", &GamePlayManager::popupCompleteChapter)
        .Field("listAvatarChapter", &GamePlayManager::listAvatarChapter)
        .Field("avatarChapter", &GamePlayManager::avatarChapter)
        .Field("textChapter", &GamePlayManager::textChapter)
        .Method("ClickButtonNext", &GamePlayManager::ClickButtonNext)
        .Method("ShowButtonNext", &GamePlayManager::ShowButtonNext)
        .Method("ClickButtonHint", &GamePlayManager::ClickButtonHint)
        .Method("ClickButtonSkip", &GamePlayManager::ClickButtonSkip)
        .Method("ClickButtonSetting", &GamePlayManager::ClickButtonSetting)
        .Method("ButtonMusic", &GamePlayManager::ButtonMusic)
        .Method("ButtonSound", &GamePlayManager::ButtonSound)
        .Method("ButtonVibrate", &GamePlayManager::ButtonVibrate)
        .Method("ClickButtonMenu", &GamePlayManager::ClickButtonMenu)
        .Method("ClickButtonCompleteChapter", &GamePlayManager::ClickButtonCompleteChapter)
        .Method("ShowPopRateUs", &GamePlayManager::ShowPopRateUs)
        .Method("ClosePopRate", &GamePlayManager::ClosePopRate)
        .Method("Rate_Star", &GamePlayManager::Rate_Star)
        .Method("OpenPopupQuit", &GamePlayManager::OpenPopupQuit)
        .Method("ClosePopupQuit", &GamePlayManager::ClosePopupQuit)
        .Method("QuitGame", &GamePlayManager::QuitGame)
        .Method("CheckCheat", &GamePlayManager::CheckCheat)
        .Method("Hacklevel", &GamePlayManager::Hacklevel)
        .Method("Cheat", &GamePlayManager::Cheat)
        .Method("ClickVibration", &GamePlayManager::ClickVibration)
        .Method("CompleteChapter", &GamePlayManager::CompleteChapter)
        .Method("ShowPopupUnlockChapter", &GamePlayManager::ShowPopupUnlockChapter)
        .Method("CLickButtonLaterChapter", &GamePlayManager::CLickButtonLaterChapter)
        .Method("HideCommingSoon", &GamePlayManager::HideCommingSoon)
        .Method("ShowEmoji", &GamePlayManager::ShowEmoji)
        .Method("CheckHintTut", &GamePlayManager::CheckHintTut)
        .Method("ShowHintSuccess", &GamePlayManager::ShowHintSuccess)
        .Method("SetupMusicSetting", &GamePlayManager::SetupMusicSetting)
        .Method("SetupSoundSetting", &GamePlayManager::SetupSoundSetting)
        .Method("SetupVibrateSetting", &GamePlayManager::SetupVibrateSetting);
}
