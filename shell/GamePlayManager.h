#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/math/Vector3.h"
#include "levels/core/LevelHost.h"
#include "shell/Chapter.h"
#include "shell/ChapterTable.h"
#include "shell/GameState.h"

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

/// Controller of the gameplay scene: loads the level template of the current
/// chapter and level number, takes over the level's component when it has
/// set itself up, shows the mode's tool and panel, and runs the loop from a
/// won level to the next one (effects, progress stored, Next, the
/// chapter-finished popup), plus the hint, skip, settings and menu controls.
class GamePlayManager : public Engine::Component, public LevelHost {
public:
    static void RegisterType();

    /// One row of the chapter table (shell/ChapterTable.h).
    using ChapterInfo = ::ChapterInfo;
    static const ChapterInfo& InfoOf(Chapter chapter);
    /// folder + "/Level" + number, the resource path of a level template.
    static std::string LevelPath(Chapter chapter, int level);

    static constexpr float FINISH_CHAPTER_DELAY = 2.0f;
    /// Game seconds after a level is set up before the next one is parsed ahead.
    static constexpr float PREFETCH_DELAY = 0.5f;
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

    GameState gameState = GameState::Playing;
    Engine::Text* textLevel = nullptr;
    Engine::Text* textQuest = nullptr;
    Engine::GameObject* btnHint = nullptr;
    Engine::GameObject* btnSkip = nullptr;
    Engine::GameObject* btnNext = nullptr;
    Engine::ParticleSystem* fxWin = nullptr;
    int currentLevel = 1;
    LevelManager* levelManager = nullptr;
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
    /// The level in play was skipped (it stays on screen only at a chapter's
    /// end); it can no longer be won, so the stored count advances once.
    bool levelSkipped = false;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Level lifecycle.
    /// The level's report, once per level after it has prepared itself.
    void SetupLevel(LevelManager* level) override;
    /// The level's hand-over of a win; Next follows after `timeDelay` seconds.
    void WinLevel(float timeDelay) override;

    // What levels ask of the game (LevelHost).
    bool LevelInPlay() const override;
    bool LevelWon() const override;
    LevelManager* CurrentLevelManager() const override { return levelManager; }
    int CurrentLevelNumber() const override { return currentLevel; }
    void LevelGone(const LevelManager* level) override;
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
    void ShowButtonNext();
    void ClickButtonNext();
    void saveLevel();
    /// The stored level of the chapter, clamped to 1..count + 1 when the key is present.
    int StoredLevelToLoad() const;
    void onOffMode();
    Engine::Routine showFinishChapper(int levelMax);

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

private:
    Chapter CurrentChapter() const;
    /// Creates the template of `currentLevel`; when there is none (past the
    /// chapter's end, or a missing or broken file) shows the chapter-finished
    /// popup instead, whose button leads back to the menu.
    bool CreateLevel();
    Engine::Routine PrefetchNextLevel(int next);
    void OfferWayBackToMenu();
    void ShowCompleteChapterPopup();
    void LogLevelEvent(const std::string& eventId) const;
    void PlayButtonSound() const;
    void ShowTutorialFor(int level);
    void HideTutorials();
    /// Where the ad controller plugs in: it runs `onReward` on the main thread
    /// once a rewarded video has been watched. Until then no video can be
    /// shown, so nothing runs.
    void RequestRewardedVideo(std::function<void()> onReward);
    /// Where the ad controller's interstitial plugs in (every third move).
};
