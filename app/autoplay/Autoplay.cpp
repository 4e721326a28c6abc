/*
 * Plays a range of levels by queuing touch input, as a state machine advanced by two calls around
 * each world step. Begin loads the scenes and leaves the phase at WaitReport. AfterStep notices a
 * newly set-up level and moves to Play, and BeforeStep then feeds the planned gestures, at most
 * one input event per frame, until AfterStep sees the win. In Won the optional picture is taken
 * and Next is pressed and released, which leads back to WaitReport, or to Done after the last
 * requested level. Timeouts run on game time, while the level switch is measured in wall time.
 */
#include "app/autoplay/Autoplay.h"

#include "app/autoplay/ProgressReporter.h"
#include "app/autoplay/ResidentMemory.h"
#include "app/autoplay/TouchPlanner.h"
#include "engine/automation/ScriptRunner.h"
#include "engine/core/Shown.h"
#include "engine/core/World.h"
#include "engine/data/Resources.h"
#include "engine/log/Debug.h"
#include "engine/render/DisplayModule.h"
#include "engine/render/RenderModule.h"
#include "engine/settings/PlayerPrefs.h"
#include "levels/core/LevelManager.h"
#include "platform/ads/AdMediation.h"
#include "shell/GameManager.h"
#include "shell/GamePlayManager.h"

using Engine::InputEvent;
using Engine::World;

namespace {
constexpr const char* GAMEPLAY_SCENE = "GamePlay";
constexpr const char* NEXT_BUTTON = "btnNext";
}  // namespace

Autoplay::Autoplay(Settings s) : settings(std::move(s)), sheet(settings.request.contactSheet) {}

std::string Autoplay::PathOf(int number) const { return GamePlayManager::LevelPath(settings.request.chapter, number); }

bool Autoplay::Begin(World& world, std::string& error) {
    if (!settings.request.contactSheet.empty() && !sheet.Prepare()) {
        error = "autoplay: cannot create the contact sheet folder " + settings.request.contactSheet;
        return false;
    }
    // No interstitial or banner may cover the level: the ad network finds no ads
    // and loads nothing by itself.
    Platform::AdSettings ads = Platform::AdMediation::Settings();
    ads.fillRate = 0.0;
    ads.mode = Platform::AdMode::Scripted;
    Platform::AdMediation::Configure(ads);

    // The first scene holds the game manager, which carries the chapter into the gameplay scene.
    const auto scenes = Engine::Resources::SceneList();
    if (scenes.empty() || !world.LoadSceneNow(scenes.front())) {
        error = "autoplay: the first scene could not be loaded";
        return false;
    }
    world.Step();
    if (!GameManager::Instance) {
        error = "autoplay: the first scene has no GameManager";
        return false;
    }
    // What the menu's level jump does: choose the chapter, store the level, open the gameplay.
    GameManager::Instance->currentChapter = settings.request.chapter;
    Engine::PlayerPrefs::SetInt(GameManager::LevelKey(settings.request.chapter), settings.request.from);
    if (!world.LoadSceneNow(GAMEPLAY_SCENE)) {
        error = std::string("autoplay: the scene ") + GAMEPLAY_SCENE + " could not be loaded";
        return false;
    }
    // One below the first requested level, because the next report is expected to be levelNumber +
    // 1. With `from` 5 this stores 4, so both the check in OnLevelReported and the timeout message
    // name level 5.
    levelNumber = settings.request.from - 1;
    phase = Phase::WaitReport;
    phaseStart = world.GameTime();
    return true;
}

// Failed is a final phase: neither frame call has a case for it, so Finished stays true and
// ExitCode stays 1.
void Autoplay::Fail(const std::string& why) {
    failure = why;
    phase = Phase::Failed;
    Engine::Debug::LogError(why);
}

// Tells ahead of the step whether the coming frame is the one to save, so that BeforeStep can turn
// drawing on in time. With a win at 10.0 s and a step of 0.02 s it turns true at 10.58 s, as that
// frame ends at 10.6 s. The tiny addend keeps rounding from delaying the picture by a frame.
bool Autoplay::CaptureDue(const World& world) const {
    if (phase != Phase::Won || shotTaken || settings.request.contactSheet.empty()) return false;
    const double dt = world.Options().fixedDeltaTime > 0 ? world.Options().fixedDeltaTime : world.DeltaTime();
    // The frame about to run ends at GameTime + dt.
    return world.GameTime() + dt + 1e-9 >= winTime + SHOT_DELAY_SECONDS;
}

void Autoplay::BeforeStep(World& world) {
    // Must be set before the render switch below reads it; AfterStep uses the same value to know
    // that this frame was drawn for the picture.
    capturing = CaptureDue(world);
    if (auto* render = world.GetModule<Engine::RenderModule>(); render && !settings.drawEveryFrame)
        render->enabled = capturing;
    switch (phase) {
        case Phase::Play: PlayFrame(world); break;
        case Phase::Won: WonFrame(world); break;
        default: break;
    }
}

void Autoplay::PlayFrame(World& world) {
    auto& in = world.Input();
    // A negative settleUntil means no wait is running. The index moves on only once the wait is
    // over: with three gestures it becomes 1, then 2, then 3, which asks for a new plan. An empty
    // plan ends its wait the same way, so it counts as an attempt too.
    if (settleUntil >= 0) {
        if (world.GameTime() + 1e-9 < settleUntil) return;
        settleUntil = -1;
        if (++gestureIndex >= gestures.size()) {
            // Every gesture ran and the level is still in play: look again, finer.
            ++attempt;
            planned = false;
            Engine::Debug::Log("autoplay: " + PathOf(levelNumber) + " still in play; attempt " +
                               std::to_string(attempt + 1) + " with a finer pattern");
        }
        frameIndex = 0;
    }
    // A plan is made once per attempt and played to its end, even though the level changes under
    // it.
    if (!planned) {
        GamePlayManager* game = GamePlayManager::Instance;
        std::string note;
        gestures = game ? TouchPlanner::Plan(*game, attempt, note) : std::vector<Gesture>{};
        if (!game) note = "no gameplay controller";
        // While there is nothing to touch, planning repeats about every half second, so a note is
        // logged only when it differs from the one before.
        if (!note.empty() && note != lastNote)
            Engine::Debug::LogWarning("autoplay: " + PathOf(levelNumber) + ": " + note);
        lastNote = note;
        gestureIndex = 0;
        frameIndex = 0;
        planned = true;
        if (gestures.empty()) {
            // Nothing to touch yet; look again shortly.
            settleUntil = world.GameTime() + 0.5;
            return;
        }
    }
    // The index is in range here: an empty plan has returned above, and a spent one has been
    // replaced.
    const Gesture& g = gestures[gestureIndex];
    // A gesture of three positions takes four frames: down, move, move, and then the release
    // below.
    if (frameIndex < g.frames.size()) {
        const Engine::Vector2 p = g.frames[frameIndex];
        in.Queue({frameIndex == 0 ? InputEvent::Kind::PointerDown : InputEvent::Kind::PointerMove, p, {}});
        fingerDown = true;
        ++frameIndex;
        return;
    }
    in.Queue({InputEvent::Kind::PointerUp, in.PointerPosition(), {}});
    fingerDown = false;
    // frameIndex stays at the end of the gesture during the wait and goes back to 0 when the wait
    // is over.
    settleUntil = world.GameTime() + g.settleSeconds;
}

// Takes at most one step per frame, in a fixed order: lift the finger, wait for the picture, then
// press and release Next. Whatever is not ready yet is tried again on the next frame, until
// AfterStep's time limit.
void Autoplay::WonFrame(World& world) {
    auto& in = world.Input();
    // A win can come in the middle of a gesture, and PlayFrame no longer runs to release it. The
    // finger has to be up before Next can get a fresh press.
    if (fingerDown) {
        in.Queue({InputEvent::Kind::PointerUp, in.PointerPosition(), {}});
        fingerDown = false;
        return;
    }
    // Next would leave the won level, so it waits until the picture has been attempted.
    if (!settings.request.contactSheet.empty() && !shotTaken) return;
    GamePlayManager* game = GamePlayManager::Instance;
    if (!game) return;
    if (levelNumber >= settings.request.to) {
        // The last requested level: stop once the game offers what follows a win.
        const bool chapterEnd = levelNumber >= AutoplayRequest::LevelCount(settings.request.chapter);
        // In a chapter of 40 levels, a run up to 12 ends when Next shows, while a run up to 40
        // also needs the finished popup.
        if (Engine::IsShown(game->btnNext) && (!chapterEnd || Engine::IsShown(game->popupCompleteChapter)))
            phase = Phase::Done;
        return;
    }
    if (nextTap == 0) {
        if (!Engine::IsShown(game->btnNext)) return;
        // A real touch on the button's screen rectangle, as `click btnNext` makes it.
        const auto& centre = Engine::ScriptRunner::UiHooks().elementCentre;
        const auto at = centre ? centre(NEXT_BUTTON) : std::nullopt;
        if (!at) return;
        nextAt = *at;
        in.Queue({InputEvent::Kind::PointerDown, nextAt, {}});
        nextTap = 1;
    } else if (nextTap == 1) {
        // The button acts on release: the switch is timed from this frame.
        in.Queue({InputEvent::Kind::PointerUp, nextAt, {}});
        nextTap = 2;
        tapStart = Clock::now();
    }
}

// Takes over a newly set-up level and resets what the previous one left behind. An unexpected
// number is only warned about; the game's own number is then used for paths, results and the end
// of the run.
void Autoplay::OnLevelReported(World& world, LevelManager* reported, int number) {
    if (number != levelNumber + 1)
        Engine::Debug::LogWarning("autoplay: expected level " + std::to_string(levelNumber + 1) + ", the game set up " +
                                  std::to_string(number));
    level = reported;
    levelNumber = number;
    setupTime = world.GameTime();
    phase = Phase::Play;
    gestures.clear();
    gestureIndex = frameIndex = 0;
    settleUntil = -1;
    attempt = 0;
    planned = false;
    lastNote.clear();
    shotTaken = false;
    // Read before nextTap is cleared: 2 means this level was reached by tapping Next. The first
    // level has no such tap and gets -1, which the reports treat as not measured.
    pendingSwitchMs = nextTap == 2 ? std::chrono::duration<double, std::milli>(Clock::now() - tapStart).count() : -1.0;
    nextTap = 0;
    pendingRss = ResidentMemory::CurrentKiB();
}

void Autoplay::AfterStep(World& world) {
    GamePlayManager* game = GamePlayManager::Instance;
    if (phase == Phase::WaitReport || phase == Phase::Won) {
        LevelManager* current = game ? game->levelManager : nullptr;
        // A level counts as new when it is in play and its manager is not the one already held, so
        // the level just won is not reported twice. Won is checked as well, because the next level
        // may already be up after the very step that handled the release.
        if (current && game->gameState == GameState::Playing && !(Engine::WeakRef<LevelManager>(current) == level)) {
            OnLevelReported(world, current, game->currentLevel);
            return;
        }
    }
    switch (phase) {
        case Phase::WaitReport:
            // This limit covers only the wait for a level to appear; once it has, the limit in
            // Play starts afresh from its set-up time.
            if (world.GameTime() - phaseStart >= LEVEL_TIMEOUT_SECONDS)
                Fail("autoplay: " + PathOf(levelNumber + 1) + " not won within 60 s");
            break;
        case Phase::Play:
            if (!level.Get()) {
                Fail("autoplay: " + PathOf(levelNumber) + " disappeared before it was won");
            } else if (game && game->gameState == GameState::Win) {
                winTime = world.GameTime();
                LevelResult r;
                r.level = levelNumber;
                r.path = PathOf(levelNumber);
                // A level set up at 12.0 s and won at 15.5 s gives 3.5.
                r.gameSecondsToWin = winTime - setupTime;
                r.switchMs = pendingSwitchMs;
                r.rssKiB = pendingRss;
                results.push_back(r);
                phase = Phase::Won;
                if (settings.reporter) settings.reporter->LevelWon(static_cast<int>(results.size()), r);
            } else if (world.GameTime() - setupTime >= LEVEL_TIMEOUT_SECONDS) {
                Fail("autoplay: " + PathOf(levelNumber) + " not won within 60 s");
            }
            break;
        case Phase::Won:
            if (capturing && !shotTaken) {
                // Set before the attempt, so a failed screenshot is logged once and does not hold
                // back the Next tap.
                shotTaken = true;
                auto* display = world.GetModule<Engine::DisplayModule>();
                const auto file = sheet.ShotPath(results.back().path);
                if (display && display->display.SaveScreenshot(file.string()))
                    results.back().screenshot = file.filename().string();
                else Engine::Debug::LogError("autoplay: screenshot failed: " + file.string());
                // Written again after each picture, so the sheet already covers the levels won so
                // far if a later one fails.
                sheet.Write(results);
            }
            // The release was queued before this step, so the wait for the next level is counted
            // from here.
            if (nextTap == 2) {
                phase = Phase::WaitReport;
                phaseStart = world.GameTime();
            } else if (world.GameTime() - winTime >= NEXT_TIMEOUT_SECONDS) {
                Fail("autoplay: " + PathOf(levelNumber) + " was won but the game offered no Next button");
            }
            break;
        default: break;
    }
    capturing = false;
}
