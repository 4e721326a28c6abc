#pragma once
#include "app/AppOptions.h"

/// Sets up the engine, the first scene and the automation, then runs frames
/// until the game time is used up, the window closes or a script fails.
class AppRunner {
public:
    explicit AppRunner(AppOptions options) : options(std::move(options)) {}
    /// Exit code: 0 done, 1 start-up failed, 2 bad script.
    int Run();

private:
    AppOptions options;
};
