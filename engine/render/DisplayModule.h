#pragma once
#include "engine/core/WorldModule.h"
#include "engine/render/Display.h"

namespace Engine {

/// Owns the World's Display (a window, or the headless frame in memory) so
/// the render module and the app share one.
class DisplayModule : public WorldModule {
public:
    Display display;
};

}  // namespace Engine
