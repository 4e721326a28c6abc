#pragma once
#include <optional>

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
    /// Frames of the loaded scene until the time limit, the window's close or a failed script.
    int RunFrames(Engine::World& world, Engine::Display& display, std::optional<Engine::ScriptRunner>& script,
                  float step);
    /// --autoplay: plays the requested levels; 0 all won, 1 otherwise.
    int RunAutoplay(Engine::World& world, Engine::Display& display, bool realTime);

    /// The desktop stand-ins of the services SDK's platform: the Android
    /// bridge fake, the services platform's outcome, install attribution,
    /// the simulated advertising identifier.
    void InstallServicesStandIns();

    AppOptions options;
};
