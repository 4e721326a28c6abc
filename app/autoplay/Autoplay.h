#pragma once
#include <chrono>
#include <string>
#include <vector>

#include "app/autoplay/AutoplayRequest.h"
#include "app/autoplay/ContactSheet.h"
#include "app/autoplay/Gesture.h"
#include "app/autoplay/LevelResult.h"
#include "engine/core/WeakRef.h"
#include "engine/math/Vector2.h"

namespace Engine {
class World;
}
class LevelManager;
class ProgressReporter;

/// Plays a chapter's levels the way a player does, only through touches on
/// the real gameplay scene: it waits for each level to report itself, looks
/// at it (TouchPlanner), touches until it is won, waits for the Next button
/// and taps it. The app calls BeforeStep before and AfterStep after every
/// frame; tests drive a World the same way.
class Autoplay {
public:
    /// A level not won this many game seconds after its set-up fails the run.
    static constexpr double LEVEL_TIMEOUT_SECONDS = 60.0;
    /// The contact-sheet picture is taken this long after the win, when the
    /// success effects show and before the Next button.
    static constexpr double SHOT_DELAY_SECONDS = 0.6;
    /// After a win the Next button (and a chapter's finished popup) must show within this.
    static constexpr double NEXT_TIMEOUT_SECONDS = 10.0;

    struct Settings {
        AutoplayRequest request;
        /// Draw every frame (a window); otherwise only the frames that are saved.
        bool drawEveryFrame = true;
        ProgressReporter* reporter = nullptr;  // not owned; may be null
    };

    explicit Autoplay(Settings settings);

    /// Keeps ads from interrupting, opens the first scene (for the game
    /// manager), selects the chapter and stores `from` as its level the way
    /// the menu's level jump does, then opens "GamePlay". False with `error`.
    bool Begin(Engine::World& world, std::string& error);
    /// Queues this frame's touch (call before World::Step).
    void BeforeStep(Engine::World& world);
    /// Looks at the frame's outcome (call after World::Step).
    void AfterStep(Engine::World& world);

    bool Finished() const { return phase == Phase::Done || phase == Phase::Failed; }
    /// 0 when every requested level was won, 1 after a failure.
    int ExitCode() const { return phase == Phase::Failed ? 1 : 0; }
    /// "autoplay: levels/Level5 not won within 60 s" after a failure.
    const std::string& Failure() const { return failure; }
    const std::vector<LevelResult>& Results() const { return results; }

private:
    enum class Phase { Idle, WaitReport, Play, Won, Done, Failed };
    using Clock = std::chrono::steady_clock;

    void Fail(const std::string& why);
    void OnLevelReported(Engine::World& world, LevelManager* level, int number);
    void PlayFrame(Engine::World& world);
    void WonFrame(Engine::World& world);
    bool CaptureDue(const Engine::World& world) const;
    std::string PathOf(int level) const;

    Settings settings;
    ContactSheet sheet;
    Phase phase = Phase::Idle;
    double phaseStart = 0;  // game time the wait for a report began

    Engine::WeakRef<LevelManager> level;
    int levelNumber = 0;
    double setupTime = 0;
    double winTime = 0;

    std::vector<Gesture> gestures;
    std::size_t gestureIndex = 0;
    std::size_t frameIndex = 0;
    bool fingerDown = false;
    double settleUntil = -1;
    int attempt = 0;
    bool planned = false;
    std::string lastNote;

    bool shotTaken = false;
    bool capturing = false;
    int nextTap = 0;  // 0 none, 1 pressed, 2 released
    Engine::Vector2 nextAt;
    Clock::time_point tapStart;
    double pendingSwitchMs = -1;
    long pendingRss = 0;

    std::vector<LevelResult> results;
    std::string failure;
};
