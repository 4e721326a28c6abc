#pragma once
#include "app/AppOptions.h"

namespace Engine {
class Display;
class World;
}  // namespace Engine

/// Sets up the engine, the first scene and the automation, then runs frames
/// until the game time is used up, the window closes or a script fails.
class AppRunner {
public:
    explicit AppRunner(AppOptions options) : options(std::move(options)) {}
    /// Exit code: 0 done, 1 start-up failed (or a level autoplay could not win), 2 bad script.
    int Run();

private:
    /// --autoplay: plays the requested levels; 0 all won, 1 otherwise.
    int RunAutoplay(Engine::World& world, Engine::Display& display, bool realTime);

    /// The desktop stand-ins of the services SDK's platform: the Android
    /// bridge fake, the services platform's outcome, install attribution,
    /// the simulated advertising identifier.
    void InstallServicesStandIns();

    AppOptions options;
};
