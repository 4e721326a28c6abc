#pragma once
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/core/WeakRef.h"
#include "engine/render/SpriteMaskInteraction.h"

namespace Engine {
class Animator;
class Dropdown;
class GameObject;
class Image;
class InputField;
class SkeletonData;
class Sprite;
class Text;
class Transform;
}  // namespace Engine

class ChapterItem;

/// Controller of the menu scene: the main line, the four chapter buttons and
/// their unlock popup, the settings popup, the looping character and the
/// developer level jump.
class MenuManager : public Engine::Component {
public:
    static void RegisterType();

    static inline MenuManager* Instance = nullptr;

    Engine::GameObject* popupUnlock = nullptr;
    Engine::Image* iconModePopupUnlock = nullptr;
    Engine::Text* textPopupUnlock = nullptr;
    /// Chapter pictures, indexed by Chapter value.
    std::vector<std::shared_ptr<Engine::Sprite>> iconChapter;
    Engine::GameObject* popupSetting = nullptr;
    Engine::GameObject* musicOn = nullptr;
    Engine::GameObject* musicOff = nullptr;
    Engine::GameObject* soundOn = nullptr;
    Engine::GameObject* soundOff = nullptr;
    Engine::GameObject* vibrateOn = nullptr;
    Engine::GameObject* vibrateOff = nullptr;
    ChapterItem* itemCurrent = nullptr;
    Engine::GameObject* spineNew = nullptr;
    std::shared_ptr<Engine::SkeletonData> spineDataNew;
    Engine::SpriteMaskInteraction spineMaskNew = Engine::SpriteMaskInteraction::None;
    Engine::Animator* anim = nullptr;
    Engine::Transform* parentC = nullptr;
    Engine::Dropdown* dropTest = nullptr;
    Engine::InputField* levelTest = nullptr;
    /// Holds the level jump; shown only with the developer options on.
    Engine::GameObject* panelLevelTest = nullptr;
    /// The unlock popup's title and its two views: the offer of a video
    /// while locked, and the way in once the reward has opened the chapter.
    Engine::Text* titlePopupUnlock = nullptr;
    Engine::GameObject* lockedPopupUnlock = nullptr;
    Engine::GameObject* unlockedPopupUnlock = nullptr;

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDestroy() override;

    void ClickButtonTapToStart();
    void ClickButtonSetting();
    void ClickButtonCloseSetting();
    void ButtonMusic();
    void ButtonSound();
    void ButtonVibrate();
    /// Kept for old button bindings; chapters are chosen through ChapterItem.
    void ClickButtonSelectChapter(int numberChapter);
    void ShowPopupUnlockChapter(int number, ChapterItem* chapterItem);
    void ClocePopupUnlockChapter();
    void WatchAdsUnlockChapter();
    /// The unlocked view's button: enters the chapter just opened.
    void PlayUnlockedChapter();
    void goLevelTest();
    void resetUI();

private:
    void ShowUnlockView(bool unlocked);
    Engine::Routine addSketonNew();
    Engine::Routine runAniDefault();

    // Checked before use: the reward and the timed sequences run in later frames.
    Engine::WeakRef<ChapterItem> itemCurrentRef;
    Engine::WeakRef<Engine::GameObject> spineNewRef;
};
