#pragma once
#include "engine/core/WorldModule.h"

namespace Engine {

class Display;
class SdlRenderer;
class World;

/// Draws each frame onto a Display at the end of the World's step: the main
/// camera's background, the world's renderers in sorting order, then the UI
/// canvases on top. The Display must outlive the module.
class RenderModule : public WorldModule {
public:
    explicit RenderModule(Display& display);
    void OnRender(World& world) override;
    /// Off: frames are not drawn (a headless run that saves none of them).
    bool enabled = true;
    /// World renderers that reached the last frame (for tests and profiling).
    int LastDrawCount() const { return lastDrawCount; }

    /// A pass drawn over the world's renderers (the UI's canvases). A module
    /// above render installs its pass when its types are registered, so
    /// render never includes it. Null: nothing is drawn over the world.
    using OverlayPass = void (*)(World& world, SdlRenderer& renderer);
    static void SetOverlayPass(OverlayPass pass);

private:
    Display* display;
    int lastDrawCount = 0;
};

}  // namespace Engine
