/*
 * Turns the parsed options into one run of the game and gives its exit code. Set-up goes in a
 * fixed order: process-wide settings and type registrations, the World's options, the World with
 * its modules, then the services that read from it; a set-up step returns a value only to stop the
 * run with that code. Control then splits: autoplay runs its own loop here, while a normal run
 * loads a scene and hands FrameLoop a set of callbacks. Both loops pump events, queue input, step
 * the World and present, in that order, and share the small helpers for window events and drawing
 * times.
 */
#include "app/AppRunner.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <thread>

#include <unistd.h>

#include "app/autoplay/Autoplay.h"
#include "app/autoplay/AutoplayDataFolder.h"
#include "app/autoplay/ProgressReporter.h"

#include "engine/EngineSetup.h"
#include "engine/app/AppLifecycle.h"
#ifdef __ANDROID__
#include "engine/android/JniAndroidBridge.h"
#endif
#include "engine/app/Application.h"
#include "engine/app/FrameLoop.h"
#include "engine/app/FrameStats.h"
#include "engine/audio/AudioModule.h"
#include "engine/automation/ScriptRunner.h"
#include "engine/automation/StateDump.h"
#include "engine/core/World.h"
#include "engine/data/Resources.h"
#include "engine/device/Vibration.h"
#include "engine/input/EventPump.h"
#include "engine/log/Debug.h"
#include "engine/render/DisplayModule.h"
#include "engine/render/RenderModule.h"
#include "engine/settings/PlayerPrefs.h"
#include "engine/web/BackendAddress.h"
#include "levels/utilities/Extension.h"
#include "platform/ads/AdMediation.h"
#include "platform/ads/AdSettings.h"
#include "platform/ads/AdsDump.h"
#include "platform/analytics/AnalyticsDump.h"
#include "platform/android/RecordingAndroidBridge.h"
#include "platform/attribution/InstallAttribution.h"
#include "platform/servicesplatform/ServicesPlatform.h"
#include "samples/SampleTypes.h"
#include "services/ServicesTypes.h"
#include "services/core/ZendrikSDK.h"
#include "services/privacy/Privacy.h"
#include "shell/DevOptions.h"
#include "shell/GameTypes.h"

using namespace Engine;

namespace {

// --simulate-background: how long the suspended app lives before the system
// ends it; longer than the session-end uploads' deadline.
constexpr auto SUSPENDED_BEFORE_KILL = std::chrono::milliseconds(2500);

/// While the window is hidden or minimised the loop sleeps on the event
/// queue: no frames, no sounds; game time resumes where it was (the first
/// frame after is clamped like any long stall).
/// An event pump that tells the display what the window's events say.
EventPump WindowEvents(Display& display) {
    EventPump events;
    // The listener holds the display by reference and travels with the returned pump, so the
    // display must outlive the pump.
    events.SetWindowListener([&display](EventPump::WindowChange change) {
        switch (change) {
            case EventPump::WindowChange::Hidden: display.SetHidden(true); break;
            case EventPump::WindowChange::Shown: display.SetHidden(false); break;
            case EventPump::WindowChange::Invalidated: display.Invalidate(); break;
        }
    });
    return events;
}

// Used by the autoplay loop in real time; a normal run gets the same wait through the hidden and
// waitWhileHidden callbacks set in Frames.
void SleepWhileHidden(World& world, Display& display, EventPump& events) {
    if (!display.IsHidden()) return;
    auto* audio = world.GetModule<AudioModule>();
    if (audio) audio->SetPaused(true);
    while (display.IsHidden()) {
        display.WaitForEvent(250);
        // Pumping delivers the Shown change to the listener, which clears the hidden flag this
        // loop tests. A false result means the window was closed, so the wait ends even though the
        // display is still hidden.
        if (!events.Pump(world.Input())) break;
    }
    if (audio) audio->SetPaused(false);
}

/// Whether the step drew, and its rendering time into `stats`.
bool DrewFrame(World& world, FrameStats& stats) {
    // Call it after World::Step, since it reads the render module's figures for the last frame.
    // Without a render module no time is added and the frame counts as not drawn.
    auto* render = world.GetModule<RenderModule>();
    if (!render) return false;
    stats.AddRender(render->LastRenderWallMs(), render->LastRenderCpuMs());
    return render->DrewLastFrame();
}

/// Saves the timed screenshots whose game time has come, and forgets them.
void SaveDueScreenshots(World& world, Display& display, std::vector<std::pair<double, std::string>>& shots) {
    for (auto it = shots.begin(); it != shots.end();) {
        // Game time is a sum of steps and may land a hair below a round value, so the small
        // tolerance keeps a shot from slipping one frame. Shots may be listed in any order;
        // several due at once are saved from the same frame.
        if (world.GameTime() + 1e-9 >= it->first) {
            if (!display.SaveScreenshot(it->second)) Debug::LogError("screenshot failed: " + it->second);
            // A shot is dropped whether or not saving worked, so a failure is logged once and not
            // tried again on later frames. erase gives the next entry, which is why the iterator
            // advances only in the other branch.
            it = shots.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace
// Fills `script` only when a script was asked for and loaded; an empty return value means go on.
// Bad input gives 2 here, before a data folder or a World exists, so nothing has to be undone.
std::optional<int> AppRunner::Prepare(std::optional<ScriptRunner>& script) {
    LogLevel level = LogLevel::Info;
    if (!Debug::ParseLevel(options.logLevel, level)) {
        std::cerr << "unknown --log-level " << options.logLevel << "\n";
        return 2;
    }
    Debug::SetLevel(level);

    if (!options.script.empty()) {
        std::string error;
        auto parsed = Script::Load(options.script, error);
        if (!parsed) {
            std::cerr << error << "\n";
            return 2;
        }
        script.emplace(std::move(*parsed));
    }

    if (!options.backend.empty()) BackendAddress::Set(options.backend);
    InstallServicesStandIns();
    DevOptions::SetEnabled(options.dev);
    RegisterEngineTypes();
    ZendrikSDK::RegisterServicesTypes();
    ZendrikSDK::Samples::RegisterSampleTypes();
    RegisterGameTypes();
    Platform::RegisterAnalyticsDump();
    return std::nullopt;
}

std::optional<int> AppRunner::ConfigureWorld(AutoplayDataFolder& autoplayFolder, WorldOptions& wo) const {
    // A step of 0 is passed on as it is: Run and Frames compare it with 0 to decide whether a
    // window is paced in real time.
    wo.fixedDeltaTime =
        options.fixedDt > 0 ? static_cast<float>(options.fixedDt) : FrameLoop::DefaultTimeStep(options.headless);
    wo.dataDir = options.dataDir;
    if (options.autoplay && wo.dataDir.empty()) {
        // Autoplay rewrites the stored level and wins levels: never in the
        // player's own data folder unless asked for with --data-dir.
        std::string error;
        if (!autoplayFolder.Create(options.keepData, error)) {
            std::cerr << error << "\n";
            return 1;
        }
        wo.dataDir = autoplayFolder.Path().string();
        std::cerr << "autoplay: data folder " << wo.dataDir << (options.keepData ? " (kept)" : "") << "\n";
    }
    wo.persistentSettings = true;
    wo.randomSeed = options.seed;
    return std::nullopt;
}

std::optional<int> AppRunner::ConfigureServices(World& world) const {
    // The section keeps a reference to the World and looks the module up when the dump is written,
    // so dumps must be written while the World lives. Without an audio module the section is a
    // JSON null.
    StateDump::AddSection("audio", [&world] {
        auto* audio = world.GetModule<AudioModule>();
        return audio ? audio->Summary(world) : nlohmann::json();
    });
    StateDump::AddSection("vibration", [] { return Vibration::Summary(); });

    // The ad network's behaviour: ads.json in the data folder, then --ads-* options.
    auto adSettings = Platform::AdSettings::Load(Application::PersistentDataPath() / "ads.json");
    // Options are applied on top of the file's values, so the command line wins. The network is
    // configured after the last one is accepted; a rejected option ends the run with 2 before
    // that.
    for (const auto& [name, value] : options.adsOptions) {
        std::string error;
        if (!adSettings.ApplyOption(name, value, error)) {
            std::cerr << error << "\n";
            return 2;
        }
    }
    Platform::AdMediation::Configure(adSettings);
    Platform::RegisterAdsDump();

    // Stored before Run loads a scene or starts autoplay, so the first scene already sees these
    // values. Each list is applied in order, so the later of two equal keys is the one that stays.
    for (const auto& [k, v] : options.setInts) PlayerPrefs::SetInt(k, v);
    for (const auto& [k, v] : options.setFloats) PlayerPrefs::SetFloat(k, v);
    for (const auto& [k, v] : options.setTexts) PlayerPrefs::SetString(k, v);
    return std::nullopt;
}

struct AppRunner::FrameRun {
    // The limit is in game seconds and negative means none: --seconds 5 gives 5, no option gives
    // 10 when headless and -1 in a window. The display must outlive this object, because the event
    // pump refers to it.
    FrameRun(const AppOptions& options, Display& display)
        : stats(!options.frameStats.empty()),
          limit(options.seconds >= 0 ? options.seconds : (options.headless ? 10.0 : -1.0)),
          shots(options.screenshotsAt),
          events(WindowEvents(display)) {}
    // Written by the frame callback and by finish. Finish replaces it only while it is 0, so the 2
    // of a failed script survives a state dump that fails afterwards.
    int exitCode = 0;
    FrameStats stats;
    double limit;
    // A working copy: entries are erased as they are saved, and the options keep the full list.
    std::vector<std::pair<double, std::string>> shots;
    EventPump events;
    bool endedInBackground = false;
};

int AppRunner::Run() {
    std::optional<ScriptRunner> script;
    if (const auto failed = Prepare(script)) return *failed;

    // Declared before the World, so the folder goes only after the World has closed its files.
    AutoplayDataFolder autoplayFolder;
    WorldOptions wo;
    if (const auto failed = ConfigureWorld(autoplayFolder, wo)) return *failed;
    // The options are handed over here, so step, data folder, settings and seed must be decided
    // before this line.
    World world(wo);
    AddEngineModules(world, options.headless);
    Display& display = world.GetModule<DisplayModule>()->display;
    if (const auto failed = ConfigureServices(world)) return *failed;

    if (options.autoplay) {
        // Real time needs both a window and a step of 0. With --fixed-dt 0.02 a window still shows
        // the run, but the loop neither sleeps between frames nor waits while hidden.
        const int code = RunAutoplay(world, display, !options.headless && wo.fixedDeltaTime == 0.0f);
        // The session ends before the dump is written, so the dump includes what ending it
        // changed. A failed dump turns a 0 into 1 but leaves another code alone.
        AppLifecycle::EndSession(AppLifecycle::SessionEnd::Exit);
        if (!options.dumpState.empty() && !StateDump::Write(world, options.dumpState) && code == 0) return 1;
        return code;
    }

    std::string scene = options.scene;
    if (scene.empty()) {
        auto scenes = Resources::SceneList();
        if (scenes.empty()) {
            Debug::LogError("no scenes listed in content/scenes/scenes.json");
            return 1;
        }
        scene = scenes.front();
    }
    // Set before the scene loads, so code that runs during loading can already read the link.
    if (!options.openLink.empty()) Application::SetLaunchLink(options.openLink);
    if (!world.LoadSceneNow(scene)) return 1;
    ZendrikSDK::Core::ZendrikSDK::Init();
    FrameRun run(options, display);
    return FrameLoop::Run(Frames(world, display, script, wo.fixedDeltaTime, run));
}

FrameLoop::Settings AppRunner::Frames(World& world, Display& display, std::optional<ScriptRunner>& script, float step,
                                      FrameRun& run) {
    // These names are bound to members of FrameRun, not to copies on this stack, because the
    // callbacks below capture them by reference and run after this function has returned.
    int& exitCode = run.exitCode;
    FrameStats& stats = run.stats;
    const double limit = run.limit;
    auto& shots = run.shots;
    EventPump& events = run.events;
    // The platform runs the frames (FrameLoop): back to back here, from the
    // page's animation frames in a browser. Each call is one fixed step.
    FrameLoop::Settings loop;
    loop.step = step;
    // A given step, or a headless run, turns pacing off, so game time then advances by steps and
    // not by the clock.
    loop.pace = !options.headless && step == 0.0f;
    if (!options.headless) {
        loop.hidden = [&display] { return display.IsHidden(); };
        loop.waitWhileHidden = [&] {
            display.WaitForEvent(250);
            return events.Pump(world.Input());
        };
    }
    // Sound stops before the session ends. Coming back only resumes sound; no new session is
    // started here.
    loop.onHidden = [&world](bool hidden) {
        if (auto* audio = world.GetModule<AudioModule>()) audio->SetPaused(hidden);
        // Hidden may be the last the app sees of this session (a phone may end it there).
        if (hidden) AppLifecycle::EndSession(AppLifecycle::SessionEnd::Hidden);
    };
    bool& endedInBackground = run.endedInBackground;
    // `limit` is a local of this function and is therefore captured by value; by reference it
    // would dangle once Frames returns. The rest refers to objects the caller keeps, and to this
    // AppRunner, which must all outlive the loop.
    loop.frame = [&, limit]() -> bool {
        // Tested before stepping: with --seconds 1 and steps of 0.25 from time 0, frames run at 0,
        // 0.25, 0.5 and 0.75, and the fifth call ends the loop. A limit of 0 runs no frame. When
        // the background time is reached together with the limit, the limit wins.
        if (limit >= 0 && world.GameTime() >= limit - 1e-9) return false;
        if (options.simulateBackground >= 0 && world.GameTime() >= options.simulateBackground - 1e-9) {
            // As on a phone: the app is told, then gets no more frames and no
            // main-thread turns while suspended, and the system ends it.
            AppLifecycle::EndSession(AppLifecycle::SessionEnd::Background);
            // Blocks the main thread while other threads go on, which gives uploads already under
            // way the time a suspended app would have.
            std::this_thread::sleep_for(SUSPENDED_BEFORE_KILL);
            endedInBackground = true;
            return false;
        }
        stats.BeginFrame();
        if (!events.Pump(world.Input())) return false;  // the window was closed
        if (script) {
            std::string error;
            // Fed after the pump and before the step, so scripted input and the window's own
            // events are both in place for the same step.
            if (!script->Feed(world, error)) {
                std::cerr << error << "\n";
                Debug::LogError(error);
                exitCode = 2;
                return false;
            }
        }
        world.Step();
        const bool drawn = DrewFrame(world, stats);
        SaveDueScreenshots(world, display, shots);
        // The same test as at the top of the callback, now with the advanced time: it tells that
        // the next call will stop, so this is the last frame whose picture can be read.
        const bool last = limit >= 0 && world.GameTime() >= limit - 1e-9;
        if (last && !options.screenshot.empty()) {
            // Read back before presenting: a window's back buffer is undefined after it.
            if (!display.SaveScreenshot(options.screenshot)) {
                Debug::LogError("screenshot failed: " + options.screenshot);
                exitCode = 1;
            }
            // Clearing the path keeps finish from saving it a second time, also after a failure.
            // Finish still takes the picture when the run ended another way, such as a closed
            // window.
            options.screenshot.clear();
        }
        // This bracket times presenting alone; the drawing inside the step was already added by
        // DrewFrame.
        stats.BeginRender();
        display.Present();
        stats.EndRender();
        stats.EndFrame(world.GameTime(), drawn);
        return true;
    };
    loop.finish = [&]() -> int {
        // Ended in the background, the app has no normal exit of its own.
        if (!endedInBackground) AppLifecycle::EndSession(AppLifecycle::SessionEnd::Exit);
        if (!options.screenshot.empty() && !display.SaveScreenshot(options.screenshot)) {
            Debug::LogError("screenshot failed: " + options.screenshot);
            if (exitCode == 0) exitCode = 1;
        }
        // The exit code is tested last in the condition, so the dump is written even after an
        // earlier failure; only the change of the code is skipped. The frame statistics below
        // follow the same rule.
        if (!options.dumpState.empty() && !StateDump::Write(world, options.dumpState) && exitCode == 0) exitCode = 1;
        if (!options.frameStats.empty() && !stats.Write(options.frameStats) && exitCode == 0) exitCode = 1;
        return exitCode;
    };
    return loop;
}

void AppRunner::InstallServicesStandIns() {
#ifdef __ANDROID__
    // The device's Java side, over SDL's VM and activity.
    static const std::unique_ptr<JniAndroidBridge> jni = JniAndroidBridge::FromSdl();
    // Install gets a plain pointer, so the bridge is a function static that lives on after this
    // call.
    AndroidBridge::Install(jni.get());
#else
    // The desktop's Java side: calls are journalled and answered with zero values.
    static Platform::RecordingAndroidBridge bridge;
    AndroidBridge::Install(&bridge);
    // The bridge has static storage, so the lambda can name it without a capture and read the
    // journal as it stands when the dump is written.
    StateDump::AddSection("android", [] { return nlohmann::json(bridge.CallLines()); });
#endif
    Extension::SetPlayServicesQuery([]() -> std::optional<int> {
        AndroidBridge& java = AndroidBridge::Current();
        const JavaRef availability =
            java.CallStaticObject(java.FindClass("com.google.android.gms.common.GoogleApiAvailability"), "getInstance");
        if (availability.IsNull()) return std::nullopt;
        const JavaValue code =
            java.Call(availability, "isGooglePlayServicesAvailable", JavaType::Int, {java.CurrentActivity()});
        // The variant is checked for an int before it is read; any other kind of answer is
        // reported as unknown, like a missing availability object.
        if (const auto* value = std::get_if<std::int32_t>(&code)) return *value;
        return std::nullopt;
    });

    if (!options.servicesPlatform.empty()) {
        Platform::ServicesPlatformOutcome outcome{};
        if (Platform::ParseServicesPlatformOutcome(options.servicesPlatform, outcome)) {
            Platform::ServicesPlatform::Configure(outcome);
        }
    }
    if (!options.attribution.empty() && !Platform::InstallAttribution::SetDataFile(options.attribution)) {
        std::cerr << "--attribution " << options.attribution << ": not a JSON object file; organic data is used\n";
    }
    Application::SimulateAdvertisingIdentifier(options.advertisingId);
    Application::SimulateLimitAdTracking(options.limitAdTracking);
    ZendrikSDK::ConsentMode consentMode{};
    if (ZendrikSDK::Privacy::ParseMode(options.consentMode, consentMode))
        ZendrikSDK::Privacy::SetBuildMode(consentMode);
}

int AppRunner::RunAutoplay(World& world, Display& display, bool realTime) {
    using Clock = std::chrono::steady_clock;
    constexpr auto FRAME = std::chrono::microseconds(16667);
    const AutoplayRequest& request = *options.autoplay;
    // Both ends of the range count: levels 3 to 7 make 7 - 3 + 1 = 5. The terminal check tells the
    // reporter whether standard error is an interactive terminal.
    ProgressReporter reporter(request.to - request.from + 1, isatty(STDERR_FILENO) == 1, std::cerr, std::cout);
    Autoplay::Settings settings;
    settings.request = request;
    // A window shows every frame; headless, only the frames that are saved are drawn.
    settings.drawEveryFrame = !options.headless;
    // Only the address is passed, so the reporter is declared before the autoplay object and
    // outlives it.
    settings.reporter = &reporter;
    Autoplay autoplay(settings);

    const auto wallStart = Clock::now();
    std::string error;
    // A failed start returns before the loop, so no summary and no frame statistics are written.
    if (!autoplay.Begin(world, error)) {
        std::cerr << error << "\n";
        return 1;
    }
    bool closed = false;
    EventPump events = WindowEvents(display);
    FrameStats stats(!options.frameStats.empty());
    while (!autoplay.Finished()) {
        if (realTime) SleepWhileHidden(world, display, events);
        const auto frameStart = Clock::now();
        stats.BeginFrame();
        if (!events.Pump(world.Input())) {
            closed = true;  // the window was closed
            break;
        }
        // The touch must be queued before the step that should see it, and the outcome read after
        // that step; swapping them would make autoplay judge a frame its touch had not reached.
        autoplay.BeforeStep(world);
        world.Step();
        const bool drawn = DrewFrame(world, stats);
        autoplay.AfterStep(world);
        stats.BeginRender();
        display.Present();
        stats.EndRender();
        stats.EndFrame(world.GameTime(), drawn);
        if (realTime) {
            const auto spent = Clock::now() - frameStart;
            // Sleeps only for what is left of the frame: 6 ms of work leaves about 10.7 ms. A
            // frame that took longer gets no sleep, and the lost time is not made up later.
            if (spent < FRAME) std::this_thread::sleep_for(FRAME - spent);
        }
    }
    // Reached after a win, a failure and a closed window alike, so levels finished before an early
    // end are still reported.
    reporter.Summary(autoplay.Results(), std::chrono::duration<double>(Clock::now() - wallStart).count());
    if (!options.frameStats.empty() && !stats.Write(options.frameStats)) return 1;
    if (autoplay.ExitCode() != 0) {
        std::cerr << autoplay.Failure() << "\n";
        return 1;
    }
    // Closing the window leaves autoplay unfinished but not failed, so its own exit code is still
    // 0 and this case needs a check of its own.
    if (closed) {
        std::cerr << "autoplay: the window was closed before every level was won\n";
        return 1;
    }
    return 0;
}
