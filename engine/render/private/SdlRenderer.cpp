/*
 * Wraps one SDL renderer and creates its scratch textures and static layer on first request,
 * keeping them until the wrapper dies or, for the layer, the window's fitted size changes. Live
 * wrappers register a number that is not reused, so a stored id can be tested without touching a
 * dead object. A recorded frame runs from BeginRecording through Record and TakeItemHash to
 * EndRecording, and its items are then compared with the frame before to count how long each has
 * stood still.
 */
#include "engine/render/private/SdlRenderer.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace Engine {
namespace {
std::uint64_t nextId = 1;
SdlRenderer* current = nullptr;
// Ids start at 1 and only grow, so an id of 0 or of a destroyed renderer is not found here.
std::unordered_set<std::uint64_t>& Alive() {
    static std::unordered_set<std::uint64_t> ids;
    return ids;
}
/// Items at the same place in both recordings with the same hash count one more unchanged frame.
void CarryUnchangedFrames(std::vector<SdlRenderer::FrameItem>& now, const std::vector<SdlRenderer::FrameItem>& before) {
    // Matching is by index, so an inserted item breaks the runs behind it: hashes A, B with counts
    // 3, 5 followed by A, C, B give 4, 0, 0.
    for (std::size_t i = 0; i < now.size() && i < before.size(); ++i)
        if (now[i].hash == before[i].hash) now[i].unchangedFrames = before[i].unchangedFrames + 1;
}
}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* r, int logicalWidth, int logicalHeight)
    : renderer(r), id(nextId++), width(logicalWidth), height(logicalHeight), previous(current) {
    Alive().insert(id);
    current = this;
}

SdlRenderer::~SdlRenderer() {
    Alive().erase(id);
    if (current == this) current = previous && IsAlive(previous->id) ? previous : nullptr;
    // Textures go first: SDL_DestroyRenderer frees those still attached to it, which would leave
    // these pointers dangling.
    for (SDL_Texture* t : scratch)
        if (t) SDL_DestroyTexture(t);
    if (staticLayer) SDL_DestroyTexture(staticLayer);
    if (renderer) SDL_DestroyRenderer(renderer);
}

SdlRenderer* SdlRenderer::Current() { return current; }
bool SdlRenderer::IsAlive(std::uint64_t rendererId) { return Alive().count(rendererId) != 0; }

SDL_Texture* SdlRenderer::Scratch(int slot) {
    if (slot < 0 || slot >= SCRATCH_SLOTS) return nullptr;
    // A failed creation leaves the slot null, so the next call tries again and callers must accept
    // null.
    if (!scratch[slot]) {
        // Slot 2 is filled from CPU memory, hence streaming access and a format whose bytes lie in
        // R, G, B, A order. A streaming texture cannot be a render target.
        const int access = slot == 2 ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_TARGET;
        const Uint32 format = slot == 2 ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_ARGB8888;
        scratch[slot] = SDL_CreateTexture(renderer, format, access, width, height);
        if (scratch[slot]) SDL_SetTextureBlendMode(scratch[slot], SDL_BLENDMODE_BLEND);
    }
    return scratch[slot];
}

const SdlRenderer::MaskBlendModes* SdlRenderer::GpuMaskModes() {
    // The answer is kept either way, so a renderer that refuses one mode is not probed again.
    if (gpuMasks < 0) {
        using F = SDL_BlendFactor;
        const auto compose = [](F src, F dst, SDL_BlendOperation op) {
            return SDL_ComposeCustomBlendMode(src, dst, op, src, dst, op);
        };
        maskModes.premultiplied =
            compose(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
        maskModes.keepInside = compose(SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
        maskModes.keepOutside =
            compose(SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
        // With a white source the result is target plus target alpha: 0.1 becomes 0.2, 0.4, 0.8,
        // then saturates at 1, while 0 stays 0.
        maskModes.doubleAlpha = compose(SDL_BLENDFACTOR_DST_ALPHA, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
        // OpenGL's reverse subtract: target minus source.
        maskModes.subtract = compose(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_REV_SUBTRACT);
        maskModes.intoMask = compose(SDL_BLENDFACTOR_DST_ALPHA, SDL_BLENDFACTOR_ZERO, SDL_BLENDOPERATION_ADD);
        // Probed on a target the mask pass makes anyway (no extra frame in memory).
        SDL_Texture* probe = Scratch(0);
        bool all = probe != nullptr;
        for (SDL_BlendMode mode : {maskModes.premultiplied, maskModes.keepInside, maskModes.keepOutside,
                                   maskModes.doubleAlpha, maskModes.subtract, maskModes.intoMask})
            all = all && SDL_SetTextureBlendMode(probe, mode) == 0 && SDL_SetRenderDrawBlendMode(renderer, mode) == 0;
        // The probe is the shared slot 0, so it gets back the blend mode Scratch gave it.
        if (probe) SDL_SetTextureBlendMode(probe, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        gpuMasks = all ? 1 : 0;
    }
    return gpuMasks == 1 ? &maskModes : nullptr;
}

void SdlRenderer::Prepare() {
    if (GpuMaskModes())
        for (int slot = 3; slot < SCRATCH_SLOTS; ++slot) {
            SDL_SetRenderTarget(renderer, Scratch(slot));
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
            SDL_RenderClear(renderer);
        }
    for (SDL_Texture* target : {Scratch(0), Scratch(1), StaticLayer()}) {
        // A null target would select the window itself, and the clear would wipe that instead.
        if (!target) continue;
        SDL_SetRenderTarget(renderer, target);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
        SDL_RenderClear(renderer);
    }
    SDL_SetRenderTarget(renderer, nullptr);
    if (SDL_Texture* stream = Scratch(2)) {
        std::vector<std::uint32_t> zero(static_cast<std::size_t>(width) * height);
        SDL_UpdateTexture(stream, nullptr, zero.data(), width * 4);
    }
}

void SdlRenderer::BeginRecording() {
    recording = true;
    recordingOverlay.clear();
    signature = 14695981039346656037ull;  // FNV-1a offset basis
}

std::uint64_t SdlRenderer::EndRecording() {
    recording = false;
    // Must precede the swap, while overlayItems still holds the last recording.
    CarryUnchangedFrames(recordingOverlay, overlayItems);
    overlayItems.swap(recordingOverlay);
    return signature;
}

// Feeds both running FNV-1a hashes, the frame's and the current item's, so order matters as well
// as content. Raw bytes are hashed, so padding inside a struct counts too.
void SdlRenderer::Record(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::uint64_t h = signature, item = itemHash;
    for (std::size_t i = 0; i < size; ++i) {
        h = (h ^ bytes[i]) * 1099511628211ull;
        item = (item ^ bytes[i]) * 1099511628211ull;
    }
    signature = h;
    itemHash = item;
}

std::uint64_t SdlRenderer::TakeItemHash() {
    const std::uint64_t h = itemHash;
    // Restarting from the offset basis makes the next item's hash independent of the items before
    // it.
    itemHash = 14695981039346656037ull;
    return h;
}

void SdlRenderer::SetFrameItems(std::uint64_t background, std::vector<FrameItem> items) {
    // The old items and background must be saved before they are overwritten, or the comparisons
    // would see the new frame twice.
    previousItems = std::move(frameItems);
    previousBackground = frameBackground;
    frameItems = std::move(items);
    frameBackground = background;
    CarryUnchangedFrames(frameItems, previousItems);
}

SDL_Texture* SdlRenderer::StaticLayer() {
    // The logical frame's place in the window, as the renderer's logical size
    // puts it there: one scale for both axes, the other axis letterboxed.
    int outW = width, outH = height;
    if (SDL_GetRendererOutputSize(renderer, &outW, &outH) != 0 || outW <= 0 || outH <= 0) outW = width, outH = height;
    int w = outW, h = outH;
    float scale = static_cast<float>(outW) / static_cast<float>(width);
    // Cross-multiplying compares the two shapes without rounding. For an 800x600 frame in a
    // 1600x900 window, 960000 > 720000, so the scale is 900 / 600 = 1.5 and the layer is 1200x900
    // with bars at the sides. Equal shapes take neither branch and fill the window.
    if (static_cast<long>(outW) * height > static_cast<long>(outH) * width) {
        scale = static_cast<float>(outH) / static_cast<float>(height);  // bars left and right
        w = std::max(1, static_cast<int>(std::floor(static_cast<float>(width) * scale)));
    } else if (static_cast<long>(outW) * height < static_cast<long>(outH) * width) {
        h = std::max(1, static_cast<int>(std::floor(static_cast<float>(height) * scale)));  // bars above and below
    }
    staticLetterboxed = w != outW || h != outH;
    // A pointer from an earlier call dies here, so ask for the layer again after a resize instead
    // of keeping it.
    if (staticLayer && (w != staticWidth || h != staticHeight)) {
        SDL_DestroyTexture(staticLayer);
        staticLayer = nullptr;
    }
    if (!staticLayer) {
        staticLayer = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        staticWidth = w;
        staticHeight = h;
        staticScale = scale;
        // Copied over the cleared frame as it is, texel for pixel: the same
        // bytes as drawing its items there.
        if (staticLayer) {
            SDL_SetTextureBlendMode(staticLayer, SDL_BLENDMODE_NONE);
            SDL_SetTextureScaleMode(staticLayer, SDL_ScaleModeNearest);
        }
        // A new texture has no composed content, so the old key must not match it.
        staticValid = false;
    }
    return staticLayer;
}

// Call once the layer is composed: from then on StaticLayerHolds accepts this key, until
// invalidation or a new texture.
void SdlRenderer::SetStaticLayer(std::uint64_t key, int drawn) {
    staticKey = key;
    staticDrawn = drawn;
    staticValid = true;
}

}  // namespace Engine
