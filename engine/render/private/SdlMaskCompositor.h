#pragma once
// Private to the engine's .cpp files: the sprite-mask pass.
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "engine/render/private/SdlRenderer.h"

namespace Engine {

class Camera;
class SpriteMask;

/// Draws a run of masked renderers into an offscreen frame, then keeps only
/// the pixels inside (or outside) the masks and blends the result onto the
/// frame. The masks' coverage is drawn once per frame, on first need.
/// Where the renderer takes custom blend modes (a window over OpenGL) the
/// cut runs on the GPU: the coverage is turned into a hard 0-or-1 mask by
/// blending (minus the cutoff, then doubled until saturated), the run is
/// multiplied by it and laid over the frame premultiplied, so no pixel is
/// read back and the first frame of a level does not wait on the driver.
/// Elsewhere (the headless software renderer) the cut runs on the CPU over
/// the run's bounds.
class SdlMaskCompositor {
public:
    SdlMaskCompositor(SdlRenderer& renderer, const Camera& camera, std::vector<SpriteMask*> masks);

    bool HasMasks() const { return !masks.empty(); }
    /// Sends drawing to the offscreen frame (cleared where it will be read:
    /// only the glasses' rectangle for an inside run). `runKey` folds the
    /// run's items (0: unknown). False when the frame's first run and the
    /// masks are as last drawn: its items need not be drawn, EndGroup shows
    /// the last composite again.
    bool BeginGroup(bool inside, std::uint64_t runKey);
    void AddBounds(const SDL_FRect& box);
    /// Composites the run onto the frame, keeping inside or outside the masks.
    /// `drawn` is the count of the run's items that reached it; returns it (the
    /// remembered one for a run shown again).
    int EndGroup(bool inside, int drawn);

    /// The cut runs on the GPU (see above); then a run may be finished off
    /// the frame before the frame is drawn and shown at its place later.
    bool OnGpu() const;
    /// EndGroup's first half on the GPU: cuts the run in its own target and
    /// leaves drawing on the frame; returns the run's drawn count.
    int FinishGroup(bool inside, int drawn);
    /// EndGroup's second half: lays the finished run over the frame.
    void ShowFinished();

private:
    void MeasureMasks();
    void DrawCoverage(bool inside);
    /// Clears the current target, or only the masks' rectangle (`grow` pixels wider).
    void Clear(bool whole, int grow = 0);
    /// `rect` `by` pixels wider each side, within the frame.
    SDL_Rect Grown(const SDL_Rect& rect, int by) const;
    SDL_Texture* GroupTarget() const;
    /// Turns the coverage into the hard mask over the masks' rectangle
    /// (once per coverage drawing); the coverage texture then holds it.
    void MakeHardMask(const SdlRenderer::MaskBlendModes& modes);
    /// Copies `rect` of `from` into the current target with `mode`.
    void CopyRect(SDL_Texture* from, const SDL_Rect& rect, SDL_BlendMode mode);
    /// Takes the bounds of the last drawing of the same pixels; returns its drawn count.
    int RestoreRememberedRun(const SdlRenderer::MaskRunPixels& remembered);
    /// Remembers this run's bounds and drawn count under `pixelsKey`.
    void RememberRun(SdlRenderer::MaskRunPixels& remembered, int drawn);

    SdlRenderer& renderer;
    const Camera& camera;
    std::vector<SpriteMask*> masks;
    bool coverageReady = false;
    bool hardMaskReady = false;  // the coverage texture holds the hard mask
    bool firstRun = false;
    bool finished = false;  // a finished run waits for ShowFinished
    SDL_Texture* finishedFrom = nullptr;
    SDL_Rect finishedRect{0, 0, 0, 0};
    bool coverageWhole = false;    // the coverage target was cleared everywhere
    bool coverageInShown = false;  // the coverage is drawn in the first run's shown target (scratch 3)
    SDL_Texture* coverageTarget = nullptr;
    std::uint8_t cutoff = 0;
    bool hasBounds = false;
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    /// The masks' drawn rectangle (frame pixels, a pixel wider each side).
    bool hasMaskBounds = false;
    int maskX0 = 0, maskY0 = 0, maskX1 = 0, maskY1 = 0;
    std::vector<std::uint8_t> group, cover;
    bool measured = false;
    std::uint64_t maskKey = 0;
    int runIndex = 0;
    bool replaying = false;
    std::uint64_t runCacheKey = 0;  // 0: this run is not remembered
    std::uint64_t pixelsKey = 0;    // 0: the run's own pixels are not remembered
    bool pixelsCached = false;      // the run's pixels come from the last drawing
};

}  // namespace Engine
