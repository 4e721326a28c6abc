#pragma once
// Private to the engine's .cpp files: the sprite-mask pass.
#include <SDL.h>

#include <cstdint>
#include <vector>

namespace Engine {

class Camera;
class SdlRenderer;
class SpriteMask;

/// Draws a run of masked renderers into an offscreen frame, then keeps only
/// the pixels inside (or outside) the masks and blends the result onto the
/// frame. The masks' coverage is drawn once per frame, on first need. The
/// multiply runs on the CPU over the run's bounds, so a window and the
/// headless renderer give the same image.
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

private:
    void MeasureMasks();
    void DrawCoverage(bool inside);
    /// Clears the current target, or only the masks' rectangle.
    void Clear(bool whole);

    SdlRenderer& renderer;
    const Camera& camera;
    std::vector<SpriteMask*> masks;
    bool coverageReady = false;
    bool coverageWhole = false;  // the coverage target was cleared everywhere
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
