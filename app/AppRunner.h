#pragma once
#include <optional>

#include "engine/app/FrameLoop.h"

#include "app/AppOptions.h"

namespace Engine {
class Display;
class ScriptRunner;
class World;
struct WorldOptions;
}  // namespace Engine
class AutoplayDataFolder;

/// Sets up the engine, the first scene and the automation, then runs frames
/// until the game time is used up, the window closes or a script fails.
class AppRunner {
public:
    explicit AppRunner(AppOptions options) : options(std::move(options)) {}
    /// Exit code: 0 done, 1 start-up failed (or a level autoplay could not win), 2 bad script.
    int Run();

private:
    // The steps of Run; each gives the exit code when the run cannot go on.
    /// Log level, the script, the services' stand-ins and the type registrations.
    std::optional<int> Prepare(std::optional<Engine::ScriptRunner>& script);
    /// The World's step, data folder (a fresh one for autoplay), settings and seed.
    std::optional<int> ConfigureWorld(AutoplayDataFolder& autoplayFolder, Engine::WorldOptions& wo) const;
    /// The state dump's sections, the ad network's behaviour and the --set-* values.
    std::optional<int> ConfigureServices(Engine::World& world) const;
    /// What the frames of a run share: kept by Run, beside the World.
    struct FrameRun;
    /// Frames of the loaded scene until the time limit, the window's close or a failed script,
    /// for FrameLoop::Run. Run calls that itself: in a browser the loop outlives the call,
    /// and the frames above it must leave their stack as it is.
    Engine::FrameLoop::Settings Frames(Engine::World& world, Engine::Display& display,
                                       std::optional<Engine::ScriptRunner>& script, float step, FrameRun& run);
    /// --autoplay: plays the requested levels; 0 all won, 1 otherwise.
    int RunAutoplay(Engine::World& world, Engine::Display& display, bool realTime);

    /// The desktop stand-ins of the services SDK's platform: the Android
    /// bridge fake, the services platform's outcome, install attribution,
    /// the simulated advertising identifier.
    void InstallServicesStandIns();

    AppOptions options;
};
