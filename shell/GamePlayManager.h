#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/math/Vector3.h"
#include "shell/Chapter.h"
#include "shell/ChapterTable.h"
#include "shell/GameState.h"
#include "shell/LevelFlow.h"
#include "shell/LevelScene.h"

namespace Engine {
class Animator;
class GameObject;
class Image;
class ParticleSystem;
class Sprite;
class Text;
class Transform;
}  // namespace Engine
class LevelManager;

/// Controller of the gameplay scene: the scene's controls (hint, skip, Next,
/// settings, menu), the tool and panel of the level's mode, the win effects,
/// tutorials and the chapter-finished popup. The run of levels itself (the
/// level loaded, its report and win, progress stored) is its LevelFlow, the
/// host the levels talk to; the level state is read here under its own names.
class GamePlayManager : public Engine::Component, public LevelScene {
public:
    static void RegisterType();

    /// One row of the chapter table (shell/ChapterTable.h).
    using ChapterInfo = ::ChapterInfo;
    static const ChapterInfo& InfoOf(Chapter chapter);
    /// folder + "/Level" + number, the resource path of a level template.
    static std::string LevelPath(Chapter chapter, int level);

    static constexpr float DRAG_HINT_MOVE_SECONDS = 2.5f;
    static constexpr float DRAG_HINT_REPEAT_SECONDS = 5.0f;
    static constexpr float EMOJI_RANDOM_X = 2.0f;
    /// Main-line levels where the drag, search and X-ray modes are first met, with their tutorials.
    static constexpr int FIRST_DRAG_LEVEL = 2;
    static constexpr int FIRST_SEARCH_LEVEL = 9;
    static constexpr int FIRST_XRAY_LEVEL = 10;

    /// The controller of the loaded gameplay scene (cleared when it ends).
    static inline GamePlayManager* Instance = nullptr;
    /// Moves to a next level since the last interstitial; kept across scene loads, never stored.
    static inline std::int32_t countLevelShowAds = 0;

private:
    LevelFlow flow{*this, *this};

public:
    // The flow's level state (gameState, currentLevel, levelManager) under the names tools and scenes use.
    GameState& gameState = flow.gameState;
    Engine::Text* textLevel = nullptr;
    Engine::Text* textQuest = nullptr;
    Engine::GameObject* btnHint = nullptr;
    Engine::GameObject* btnSkip = nullptr;
    Engine::GameObject* btnNext = nullptr;
    Engine::ParticleSystem* fxWin = nullptr;
    int& currentLevel = flow.currentLevel;
    LevelManager*& levelManager = flow.levelManager;
    Engine::GameObject* tutorial_lv1 = nullptr;
    Engine::GameObject* tutorial_lv2 = nullptr;
    Engine::GameObject* tutorial_lv3 = nullptr;
    Engine::GameObject* tutorial_lv7 = nullptr;
    Engine::GameObject* tutorial_lv8 = nullptr;
    Engine::GameObject* tutorial_lv13 = nullptr;
    // First meetings with the drag, search and X-ray modes on the main line (levels 2, 9, 10).
    Engine::GameObject* tutorial_drag = nullptr;
    Engine::GameObject* tutorial_search = nullptr;
    Engine::GameObject* tutorial_xray = nullptr;
    Engine::Image* music = nullptr;
    Engine::Image* sound = nullptr;
    Engine::Image* vibrate = nullptr;
    std::shared_ptr<Engine::Sprite> musicOn;
    std::shared_ptr<Engine::Sprite> musicOff;
    std::shared_ptr<Engine::Sprite> soundOn;
    std::shared_ptr<Engine::Sprite> soundOff;
    std::shared_ptr<Engine::Sprite> vibrateOn;
    std::shared_ptr<Engine::Sprite> vibrateOff;
    Engine::Animator* settingAnimator = nullptr;
    Engine::GameObject* hintObject = nullptr;
    Engine::ParticleSystem* fx_emoji = nullptr;
    std::vector<std::shared_ptr<Engine::Sprite>> listMaterialEmoji;
    Engine::GameObject* modeDraw_Line = nullptr;
    Engine::GameObject* modeDelete_Erase = nullptr;
    Engine::GameObject* modeSearch_Glass = nullptr;
    Engine::GameObject* modeXray_Glass = nullptr;
    Engine::Transform* modeDrag_Tut = nullptr;
    std::vector<Engine::GameObject*> listUIMode;
    Engine::GameObject* popupCompleteChapter = nullptr;
    std::vector<std::shared_ptr<Engine::Sprite>> listAvatarChapter;
    Engine::Image* avatarChapter = nullptr;
    Engine::Text* textChapter = nullptr;
    Engine::Vector3 posOld;
    std::vector<Engine::GameObject*> listModes;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Level lifecycle, handed on to the flow.
    /// The level's report, once per level after it has prepared itself.
    void SetupLevel(LevelManager* level) { flow.SetupLevel(level); }
    /// The level's hand-over of a win; Next follows after `timeDelay` seconds.
    void WinLevel(float timeDelay) { flow.WinLevel(timeDelay); }
    void ShowButtonNext();
    void ClickButtonNext();
    void saveLevel() { flow.SaveLevel(); }
    /// The stored level of the chapter, clamped to 1..count + 1 when the key is present.
    int StoredLevelToLoad() const { return flow.StoredLevelToLoad(); }
    void onOffMode();
    Engine::Routine showFinishChapper(int levelMax) { return flow.FinishChapter(levelMax); }

    std::string getNameLevel() const;
    int getLevelMax() const;
    std::string getNameLevelNew() const;

    // Controls of the gameplay scene.
    void ClickButtonHint();
    void ClickButtonSkip();
    void ClickButtonSetting();
    void ButtonMusic();
    void ButtonSound();
    void ButtonVibrate();
    void ClickButtonMenu();
    void ClickButtonCompleteChapter();
    void resetUI();
    Engine::Routine ShowTutDrag();

    // Entry points kept for the scene's bindings; they do nothing.
    void ShowPopRateUs() {}
    void ClosePopRate() {}
    void Rate_Star(int /*index*/) {}
    void OpenPopupQuit() {}
    void ClosePopupQuit() {}
    void QuitGame() {}
    void CheckCheat() {}
    void Hacklevel() {}
    void Cheat() {}
    void ClickVibration(int /*volume*/) {}
    void CompleteChapter() {}
    void ShowPopupUnlockChapter() {}
    void CLickButtonLaterChapter() {}
    void HideCommingSoon() {}
    void ShowEmoji() {}
    void CheckHintTut() {}
    void ShowHintSuccess() {}
    void SetupMusicSetting() {}
    void SetupSoundSetting() {}
    void SetupVibrateSetting() {}

    // What the flow shows on the scene (LevelScene).
    void ShowLevelSetUp(LevelManager& level, int number) override;
    void ShowWin(LevelManager* level, float timeDelay) override;
    void CueNextButton() override;
    void ShowCompleteChapterPopup() override;
    void OfferWayBackToMenu() override;
    Engine::GameObject* PointTemplate() const override { return hintObject; }
    Engine::GameObject* Tool(ModeTool tool) const override;
    void HideOverlay(LevelOverlay overlay) override;
    void StartDragHint() override;
    bool VibrationOn() const override;
    void PlaySoundWin() override;
    void PlaySoundItems() override;
    void PlaySoundMiss() override;
    void PlaySoundDot() override;
    void PlaySoundWrong() override;
    void SetRubbing(float loudness) override;

private:
    Chapter CurrentChapter() const { return flow.CurrentChapter(); }
    void PlayButtonSound() const;
    void ShowTutorialFor(int level);
    void HideTutorials();
    /// Where the ad controller plugs in: it runs `onReward` on the main thread
    /// once a rewarded video has been watched. Until then no video can be
    /// shown, so nothing runs. `placement` says what the video pays for.
    void RequestRewardedVideo(const std::string& placement, std::function<void()> onReward);
};
