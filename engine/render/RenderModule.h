#pragma once
#include <cstdint>
#include <memory>

#include "engine/core/WorldModule.h"

namespace Engine {

class Display;
class SdlRenderer;
class World;

/// Draws each frame onto a Display at the end of the World's step: the main
/// camera's background, the world's renderers in sorting order, then the UI
/// canvases on top. A frame that would look exactly like the last one drawn
/// (same pictures at the same versions, places and colours) is not drawn
/// again. The Display must outlive the module.
class RenderModule : public WorldModule {
public:
    explicit RenderModule(Display& display);
    ~RenderModule() override;
    void OnRender(World& world) override;
    /// Off: frames are not drawn (a headless run that saves none of them).
    bool enabled = true;
    /// Draws every frame even when nothing changed (benchmarks of the drawing itself).
    bool alwaysDraw = false;
    /// World renderers that reached the last frame (for tests and profiling).
    int LastDrawCount() const { return lastDrawCount; }
    /// UI pictures the last drawn frame showed from its static layer (for tests and profiling).
    int LastHeldOverlayPieces() const { return lastHeldPieces; }
    /// The last OnRender drew (false: skipped, disabled, or nothing changed).
    bool DrewLastFrame() const { return drewLastFrame; }
    /// Wall and thread CPU milliseconds of the last OnRender (signature and drawing).
    double LastRenderWallMs() const { return lastWallMs; }
    double LastRenderCpuMs() const { return lastCpuMs; }
    /// Frames drawn and frames found unchanged so far.
    std::uint64_t DrawnFrames() const { return drawnFrames; }
    std::uint64_t UnchangedFrames() const { return unchangedFrames; }

    /// A pass drawn over the world's renderers (the UI's canvases). A module
    /// above render installs its pass when its types are registered, so
    /// render never includes it. Null: nothing is drawn over the world.
    using OverlayPass = void (*)(World& world, SdlRenderer& renderer);
    static void SetOverlayPass(OverlayPass pass);

private:
    void DrawNow(World& world);
    void Render(World& world, SdlRenderer& renderer);

    Display* display;
    int lastDrawCount = 0;
    int lastHeldPieces = 0;
    bool drewLastFrame = false;
    double lastWallMs = 0, lastCpuMs = 0;
    bool hasSignature = false;
    std::uint64_t lastSignature = 0;
    std::uint64_t drawnFrames = 0;
    std::uint64_t unchangedFrames = 0;
    World* hookedWorld = nullptr;
    /// What the display's redraw hook reaches; emptied when the module goes
    /// (the display may be gone first, so it is not told).
    std::shared_ptr<RenderModule*> self = std::make_shared<RenderModule*>(this);
};

}  // namespace Engine
