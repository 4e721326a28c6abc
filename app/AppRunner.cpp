#include "app/AppRunner.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <thread>

#include <unistd.h>

#include "app/autoplay/Autoplay.h"
#include "app/autoplay/ProgressReporter.h"

#include "engine/app/Application.h"
#include "engine/audio/AudioModule.h"
#include "engine/automation/ScriptRunner.h"
#include "engine/automation/StateDump.h"
#include "engine/core/EngineTypes.h"
#include "engine/core/World.h"
#include "engine/data/Resources.h"
#include "engine/device/Vibration.h"
#include "engine/log/Debug.h"
#include "engine/render/DisplayModule.h"
#include "engine/settings/PlayerPrefs.h"
#include "engine/web/BackendAddress.h"
#include "platform/ads/AdMediation.h"
#include "platform/ads/AdSettings.h"
#include "platform/ads/AdsDump.h"
#include "platform/analytics/AnalyticsDump.h"
#include "platform/android/RecordingAndroidBridge.h"
#include "platform/attribution/InstallAttribution.h"
#include "platform/servicesplatform/ServicesPlatform.h"
#include "levels/utilities/Extension.h"
#include "services/core/ZendrikSDK.h"
#include "services/ServicesTypes.h"
#include "shell/DevOptions.h"
#include "shell/GameTypes.h"

using namespace Engine;

int AppRunner::Run() {
    LogLevel level = LogLevel::Info;
    if (!Debug::ParseLevel(options.logLevel, level)) {
        std::cerr << "unknown --log-level " << options.logLevel << "\n";
        return 2;
    }
    Debug::SetLevel(level);

    std::optional<ScriptRunner> script;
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
    RegisterGameTypes();
    Platform::RegisterAnalyticsDump();

    WorldOptions wo;
    wo.fixedDeltaTime =
        options.fixedDt > 0 ? static_cast<float>(options.fixedDt) : (options.headless ? 1.0f / 60.0f : 0.0f);
    wo.dataDir = options.dataDir;
    if (options.autoplay && wo.dataDir.empty()) {
        // Autoplay rewrites the stored level and wins levels: never in the
        // player's own data folder unless asked for with --data-dir.
        std::string dir = (std::filesystem::temp_directory_path() / "onelinepuzzle-autoplay-XXXXXX").string();
        if (!mkdtemp(dir.data())) {
            std::cerr << "autoplay: cannot create a temporary data folder\n";
            return 1;
        }
        wo.dataDir = dir;
        std::cerr << "autoplay: data folder " << dir << "\n";
    }
    wo.persistentSettings = true;
    wo.randomSeed = options.seed;
    World world(wo);
    AddEngineModules(world, options.headless);
    Display& display = world.GetModule<DisplayModule>()->display;
    StateDump::AddSection("audio", [&world] {
        auto* audio = world.GetModule<AudioModule>();
        return audio ? audio->Summary(world) : nlohmann::json();
    });
    StateDump::AddSection("vibration", [] { return Vibration::Summary(); });

    // The ad network's behaviour: ads.json in the data folder, then --ads-* options.
    auto adSettings = Platform::AdSettings::Load(Application::PersistentDataPath() / "ads.json");
    for (const auto& [name, value] : options.adsOptions) {
        std::string error;
        if (!adSettings.ApplyOption(name, value, error)) {
            std::cerr << error << "\n";
            return 2;
        }
    }
    Platform::AdMediation::Configure(adSettings);
    Platform::RegisterAdsDump();

    for (const auto& [k, v] : options.setInts) PlayerPrefs::SetInt(k, v);
    for (const auto& [k, v] : options.setFloats) PlayerPrefs::SetFloat(k, v);
    for (const auto& [k, v] : options.setTexts) PlayerPrefs::SetString(k, v);

    if (options.autoplay) {
        const int code = RunAutoplay(world, display, !options.headless && wo.fixedDeltaTime == 0.0f);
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
    if (!options.openLink.empty()) Application::SetLaunchLink(options.openLink);
    if (!world.LoadSceneNow(scene)) return 1;
    ZendrikSDK::Core::ZendrikSDK::Init();

    int exitCode = 0;
    const double limit = options.seconds >= 0 ? options.seconds : (options.headless ? 10.0 : -1.0);
    auto shots = options.screenshotsAt;
    using Clock = std::chrono::steady_clock;
    constexpr auto FRAME = std::chrono::microseconds(16667);
    for (;;) {
        if (limit >= 0 && world.GameTime() >= limit - 1e-9) break;
        const auto frameStart = Clock::now();
        if (!display.PumpEvents(world.Input())) break;  // the window was closed
        if (script) {
            std::string error;
            if (!script->Feed(world, error)) {
                std::cerr << error << "\n";
                Debug::LogError(error);
                exitCode = 2;
                break;
            }
        }
        world.Step();
        for (auto it = shots.begin(); it != shots.end();) {
            if (world.GameTime() + 1e-9 >= it->first) {
                if (!display.SaveScreenshot(it->second)) Debug::LogError("screenshot failed: " + it->second);
                it = shots.erase(it);
            } else {
                ++it;
            }
        }
        const bool last = limit >= 0 && world.GameTime() >= limit - 1e-9;
        if (last && !options.screenshot.empty()) {
            // Read back before presenting: a window's back buffer is undefined after it.
            if (!display.SaveScreenshot(options.screenshot)) {
                Debug::LogError("screenshot failed: " + options.screenshot);
                exitCode = 1;
            }
            options.screenshot.clear();
        }
        display.Present();
        if (!options.headless && wo.fixedDeltaTime == 0.0f) {
            const auto spent = Clock::now() - frameStart;
            if (spent < FRAME) std::this_thread::sleep_for(FRAME - spent);
        }
    }
    if (!options.screenshot.empty() && !display.SaveScreenshot(options.screenshot)) {
        Debug::LogError("screenshot failed: " + options.screenshot);
        if (exitCode == 0) exitCode = 1;
    }

    if (!options.dumpState.empty() && !StateDump::Write(world, options.dumpState) && exitCode == 0) exitCode = 1;
    return exitCode;
}

void AppRunner::InstallServicesStandIns() {
    // The desktop's Java side: calls are journalled and answered with zero values.
    static Platform::RecordingAndroidBridge bridge;
    AndroidBridge::Install(&bridge);
    StateDump::AddSection("android", [] { return nlohmann::json(bridge.CallLines()); });
    Extension::SetPlayServicesQuery([]() -> std::optional<int> {
        AndroidBridge& java = AndroidBridge::Current();
        const JavaRef availability = java.CallStaticObject(
            java.FindClass("com.google.android.gms.common.GoogleApiAvailability"), "getInstance");
        if (availability.IsNull()) return std::nullopt;
        const JavaValue code =
            java.Call(availability, "isGooglePlayServicesAvailable", JavaType::Int, {java.CurrentActivity()});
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
}

int AppRunner::RunAutoplay(World& world, Display& display, bool realTime) {
    using Clock = std::chrono::steady_clock;
    constexpr auto FRAME = std::chrono::microseconds(16667);
    const AutoplayRequest& request = *options.autoplay;
    ProgressReporter reporter(request.to - request.from + 1, isatty(STDERR_FILENO) == 1, std::cerr, std::cout);
    Autoplay::Settings settings;
    settings.request = request;
    // A window shows every frame; headless, only the frames that are saved are drawn.
    settings.drawEveryFrame = !options.headless;
    settings.reporter = &reporter;
    Autoplay autoplay(settings);

    const auto wallStart = Clock::now();
    std::string error;
    if (!autoplay.Begin(world, error)) {
        std::cerr << error << "\n";
        return 1;
    }
    bool closed = false;
    while (!autoplay.Finished()) {
        const auto frameStart = Clock::now();
        if (!display.PumpEvents(world.Input())) {
            closed = true;  // the window was closed
            break;
        }
        autoplay.BeforeStep(world);
        world.Step();
        autoplay.AfterStep(world);
        display.Present();
        if (realTime) {
            const auto spent = Clock::now() - frameStart;
            if (spent < FRAME) std::this_thread::sleep_for(FRAME - spent);
        }
    }
    reporter.Summary(autoplay.Results(), std::chrono::duration<double>(Clock::now() - wallStart).count());
    if (autoplay.ExitCode() != 0) {
        std::cerr << autoplay.Failure() << "\n";
        return 1;
    }
    if (closed) {
        std::cerr << "autoplay: the window was closed before every level was won\n";
        return 1;
    }
    return 0;
}
