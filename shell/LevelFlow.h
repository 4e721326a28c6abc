#pragma once
#include <string>

#include "analytics/ServerAnalyticsTypes.h"
#include "engine/core/Routine.h"
#include "levels/core/LevelHost.h"
#include "shell/Chapter.h"
#include "shell/GameState.h"

namespace Engine {
class Component;
class GameObject;
}  // namespace Engine
class LevelManager;
class LevelScene;

/// The run of levels in the gameplay scene: loads the template of the stored
/// level, takes the level's report and its win, stores progress, logs the
/// gameplay events, moves on to the next level (or to the chapter-finished
/// popup) and parses the next level ahead. It is the host levels talk to;
/// what they see on screen it asks of the scene.
class LevelFlow final : public LevelHost {
public:
    /// Game seconds after a level is set up before the next one is parsed ahead.
    static constexpr float PREFETCH_DELAY = 0.5f;
    static constexpr float FINISH_CHAPTER_DELAY = 2.0f;

    /// `owner` runs the flow's timed steps and outlives the flow; so does `scene`.
    LevelFlow(Engine::Component& owner, LevelScene& scene);
    ~LevelFlow();
    LevelFlow(const LevelFlow&) = delete;
    LevelFlow& operator=(const LevelFlow&) = delete;

    GameState gameState = GameState::Playing;
    int currentLevel = 1;
    LevelManager* levelManager = nullptr;
    /// The level in play was skipped (it stays on screen only at a chapter's
    /// end); it can no longer be won, so the stored count advances once.
    bool levelSkipped = false;

    static std::string LevelPath(Chapter chapter, int level);
    static void LogLevelEvent(const std::string& eventId);
    Chapter CurrentChapter() const;

    /// The scene's first frame: the stored level is created.
    void Begin();
    /// The stored level of the chapter, clamped to 1..count + 1 when the key is present.
    int StoredLevelToLoad() const;
    void SaveLevel() const;
    /// The level in play goes and the one at `currentLevel` is created.
    void MoveToNextLevel();
    /// A watched skip video: the level counts as passed without a win. True
    /// when the next level is to follow (as after Next); at the chapter's end
    /// the popup follows instead.
    bool Skip();
    /// The paid hint of the level in play, by its mode.
    void ShowHint();
    /// The chapter's end: after a pause the popup, with `levelMax` in play.
    Engine::Routine FinishChapter(int levelMax);

    // LevelHost.
    bool LevelInPlay() const override;
    bool LevelWon() const override;
    LevelManager* CurrentLevelManager() const override { return levelManager; }
    int CurrentLevelNumber() const override { return currentLevel; }
    void SetupLevel(LevelManager* level) override;
    void LevelGone(const LevelManager* level) override;
    void WinLevel(float timeDelay) override;
    Engine::GameObject* PointTemplate() const override;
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
    /// Creates the template of `currentLevel`; when there is none (past the
    /// chapter's end, or a missing or broken file) offers the way back to the
    /// menu instead.
    bool CreateLevel();
    Engine::Routine PrefetchNextLevel(int next);
    int LevelCount() const;
    /// Logs `state` of `level` with the chapter's folder; `closing` adds the
    /// attempt's hints and `skipped` marks a skip.
    void LogGameplay(int level, Analytics::GAMEPLAY_STATE state, bool closing = false, bool skipped = false) const;

    Engine::Component& owner;
    LevelScene& scene;
    /// Rewarded hints given since the level in play was set up.
    int hintsThisAttempt = 0;
};
