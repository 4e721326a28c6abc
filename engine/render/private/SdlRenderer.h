#pragma once
// Private to the engine's .cpp files: the SDL renderer behind a Display.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Engine {

/// Owns one SDL_Renderer (window or software-over-surface) and the scratch
/// targets the mask pass needs. Textures made for it record its id, so a
/// texture can tell whether its screen copy still belongs to a live renderer.
class SdlRenderer {
public:
    SdlRenderer(SDL_Renderer* renderer, int logicalWidth, int logicalHeight);
    ~SdlRenderer();
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    SDL_Renderer* Native() const { return renderer; }
    std::uint64_t Id() const { return id; }
    int Width() const { return width; }
    int Height() const { return height; }

    /// The renderer textures upload to (the most recently created live one).
    static SdlRenderer* Current();
    static bool IsAlive(std::uint64_t rendererId);

    /// Full-frame scratch textures: 0 and 1 are render targets, 2 is
    /// streaming; 3 and 4 are render targets of the mask pass on the GPU.
    SDL_Texture* Scratch(int slot);
    static constexpr int SCRATCH_SLOTS = 5;

    /// The blend modes that let the mask pass run on the GPU: when the
    /// renderer takes them all (OpenGL does, the software renderer does not),
    /// masks are composited without reading pixels back.
    struct MaskBlendModes {
        SDL_BlendMode premultiplied;  // colour already times alpha, over the target
        SDL_BlendMode keepInside;     // target times the source's alpha
        SDL_BlendMode keepOutside;    // target times one minus the source's alpha
        SDL_BlendMode doubleAlpha;    // a white fill adds the target's alpha to itself (saturating)
        SDL_BlendMode subtract;       // target minus source, clamped at zero
        SDL_BlendMode intoMask;       // source times the target's alpha, replacing the target
    };
    /// Null where the renderer lacks one of them (checked once).
    const MaskBlendModes* GpuMaskModes();
    /// Makes the scratch targets and the static layer now (each cleared once),
    /// so the first level that needs them does not pay for it.
    void Prepare();

    /// While recording, the drawing helpers send nothing to SDL: they fold
    /// what they would draw into a signature, so a frame can be compared with
    /// the last one drawn before any pixel is touched.
    void BeginRecording();
    std::uint64_t EndRecording();
    bool IsRecording() const { return recording; }
    void Record(const void* data, std::size_t size);
    template <typename T>
    void RecordValue(const T& value) {
        Record(&value, sizeof value);
    }
    /// What was recorded since the last call (one item's share of the signature).
    std::uint64_t TakeItemHash();

    /// One world item of a recorded frame: its drawing's hash, and whether it
    /// is a plain sprite (no mask group) that a static layer may hold.
    struct FrameItem {
        std::uint64_t hash = 0;
        bool plain = false;
        int unchangedFrames = 0;       // recorded frames in a row this item looked the same (set by SetFrameItems)
        SDL_FRect box{0, 0, 0, 0};     // where it lands (empty: nowhere)
        std::vector<SDL_FRect> parts;  // a particle system's particles, each on its own
    };
    /// The world items of the latest recorded frame, and of the one before.
    void SetFrameItems(std::uint64_t background, std::vector<FrameItem> items);
    const std::vector<FrameItem>& FrameItems() const { return frameItems; }
    bool BackgroundUnchanged() const { return frameBackground == previousBackground; }

    /// The overlay (UI) pieces of the latest recorded frame, in drawing order:
    /// the overlay pass adds one per picture it draws while recording.
    void AddOverlayItem(FrameItem item) { recordingOverlay.push_back(item); }
    const std::vector<FrameItem>& OverlayItems() const { return overlayItems; }
    /// Which overlay pieces the overlay pass draws: all of them, only those
    /// the static layer holds (while composing it), or only the others.
    enum class OverlayShare { All, Held, NotHeld };
    void SetOverlayShare(OverlayShare share) { overlayShare = share; }
    /// Whether the overlay pass draws its piece `index` now.
    bool DrawsOverlayItem(std::size_t index) const {
        if (overlayShare == OverlayShare::All) return true;
        const bool held = index < overlayHeld.size() && overlayHeld[index];
        return held == (overlayShare == OverlayShare::Held);
    }
    /// The overlay pieces the static layer holds (by index), set with it.
    std::vector<bool>& HeldOverlayItems() { return overlayHeld; }
    /// Drawn frames in a row each world item (by index) and each overlay
    /// piece was clear of what the static layer left out: what is touched
    /// now and then (a particle passing by) stays out, so the layer is not
    /// composed again and again.
    std::vector<int>& WorldClearRuns() { return worldClearRuns; }
    std::vector<int>& OverlayClearRuns() { return overlayClearRuns; }

    /// The static layer: what stood still (see WorldPass), composed once
    /// into a texture of the frame's size on the screen (in the window's
    /// pixels, not the logical ones) and shown as one quad, texel for pixel.
    /// Made again when the window's size changes.
    SDL_Texture* StaticLayer();
    /// The logical-to-layer scale, set on the layer while composing it.
    float StaticLayerScale() const { return staticScale; }
    /// The window is of another shape than the frame: bars beside the layer (as of the last StaticLayer call).
    bool StaticLayerLetterboxed() const { return staticLetterboxed; }
    bool StaticLayerHolds(std::uint64_t key) const { return staticValid && staticKey == key; }
    void SetStaticLayer(std::uint64_t key, int drawn);
    int StaticLayerDrawn() const { return staticDrawn; }
    void InvalidateStaticLayer() {
        staticValid = false;
        maskRun.valid = false;
        maskRunPixels.valid = false;
    }

    /// The first mask run of the last drawn frame: when its items and masks
    /// are unchanged, its composite (still in scratch texture 2) is shown again.
    struct MaskRun {
        bool valid = false;
        std::uint64_t key = 0;
        bool hasRect = false;
        SDL_Rect rect{0, 0, 0, 0};
        int drawn = 0;
    };
    MaskRun& LastMaskRun() { return maskRun; }
    /// The first inside mask run's own pixels (premultiplied, over its bounds)
    /// as last drawn: while its items do not change, a moving glass only needs
    /// its coverage drawn again.
    struct MaskRunPixels {
        bool valid = false;
        std::uint64_t key = 0;
        bool hasRect = false;
        SDL_Rect rect{0, 0, 0, 0};
        std::vector<std::uint8_t> pixels;
        int drawn = 0;
    };
    MaskRunPixels& LastMaskRunPixels() { return maskRunPixels; }

private:
    SDL_Renderer* renderer;
    std::uint64_t id;
    int width;
    int height;
    SDL_Texture* scratch[SCRATCH_SLOTS] = {};
    int gpuMasks = -1;  // -1: not checked yet
    MaskBlendModes maskModes{};
    SdlRenderer* previous = nullptr;
    bool recording = false;
    std::uint64_t signature = 0;
    std::uint64_t itemHash = 0;
    std::vector<FrameItem> frameItems, previousItems;
    std::vector<FrameItem> recordingOverlay, overlayItems;
    std::vector<bool> overlayHeld;
    std::vector<int> worldClearRuns, overlayClearRuns;
    OverlayShare overlayShare = OverlayShare::All;
    std::uint64_t frameBackground = 0, previousBackground = 1;
    SDL_Texture* staticLayer = nullptr;
    int staticWidth = 0, staticHeight = 0;
    float staticScale = 1.0f;
    bool staticLetterboxed = false;
    bool staticValid = false;
    std::uint64_t staticKey = 0;
    int staticDrawn = 0;
    MaskRun maskRun;
    MaskRunPixels maskRunPixels;
};

}  // namespace Engine
