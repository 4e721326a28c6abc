#include "engine/render/private/TextureBackend.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/render/private/SdlRenderer.h"

namespace Engine {
namespace {

bool Valid(const Texture2D::Gpu& gpu) { return gpu.texture && SdlRenderer::IsAlive(gpu.rendererId); }

std::uint32_t SwapRedBlue(std::uint32_t v) { return (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu); }

/// Bytes R, G, B, A become B, G, R, A. Four pixels per step in plain
/// 32-bit lanes, which the compiler turns into one vector operation.
void SwapRedBlue(const std::uint8_t* __restrict from, std::uint32_t* __restrict to, int w) {
    int i = 0;
    for (; i + 4 <= w; i += 4) {
        std::uint32_t v[4];
        std::memcpy(v, from + static_cast<std::ptrdiff_t>(i) * 4, sizeof v);
        for (std::uint32_t& p : v) p = SwapRedBlue(p);
        std::memcpy(to + i, v, sizeof v);
    }
    for (; i < w; ++i) {
        std::uint32_t v;
        std::memcpy(&v, from + static_cast<std::ptrdiff_t>(i) * 4, 4);
        to[i] = SwapRedBlue(v);
    }
}

/// The rectangle's CPU rows, flipped and red-blue swapped, into rows `pitch` bytes apart.
void Convert(const Texture2D& texture, int x, int y, int w, int h, std::uint8_t* to, int pitch) {
    const auto* src = static_cast<const std::uint8_t*>(static_cast<const void*>(texture.GetPixels32().data()));
    const int texW = texture.Width();
    for (int row = 0; row < h; ++row) {
        const int srcY = y + (h - 1 - row);
        const std::uint8_t* from = src + (static_cast<std::size_t>(srcY) * texW + x) * 4;
        SwapRedBlue(from,
                    static_cast<std::uint32_t*>(static_cast<void*>(to + static_cast<std::ptrdiff_t>(row) * pitch)), w);
    }
}

void Send(Texture2D& texture, const Texture2D::Gpu& gpu, int x, int y, int w, int h, std::uint64_t& counter) {
    // CPU rows run bottom-up, SDL rows top-down: copy the rectangle flipped.
    // The software blitters are fastest with ARGB8888 (bytes B, G, R, A):
    // swap red and blue while flipping the rows.
    const SDL_Rect rect{x, texture.Height() - (y + h), w, h};
    counter += static_cast<std::uint64_t>(w) * h;
    if (gpu.streaming) {
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(gpu.texture, &rect, &pixels, &pitch) == 0) {
            Convert(texture, x, y, w, h, static_cast<std::uint8_t*>(pixels), pitch);
            SDL_UnlockTexture(gpu.texture);
            return;
        }
    }
    // One staging buffer for every upload of the main thread: a rub uploads
    // every frame, and a fresh allocation each time costs more than the copy.
    static thread_local std::vector<std::uint32_t> staging;
    if (staging.size() < static_cast<std::size_t>(w) * h) staging.resize(static_cast<std::size_t>(w) * h);
    Convert(texture, x, y, w, h, static_cast<std::uint8_t*>(static_cast<void*>(staging.data())), w * 4);
    SDL_UpdateTexture(gpu.texture, &rect, staging.data(), w * 4);
    // Whole-picture uploads are rare (set-up); their size is not kept.
    constexpr std::size_t KEEP_LIMIT = std::size_t{1} << 20;
    if (staging.size() > KEEP_LIMIT) std::vector<std::uint32_t>().swap(staging);
}

}  // namespace

SDL_Texture* TextureBackend::Acquire(Texture2D& texture, SdlRenderer& renderer) {
    if (!texture.gpu) texture.gpu = std::make_unique<Texture2D::Gpu>();
    Texture2D::Gpu& gpu = *texture.gpu;
    if (gpu.rendererId != renderer.Id() || !Valid(gpu)) {
        if (Valid(gpu)) SDL_DestroyTexture(gpu.texture);
        // The software renderer keeps a streaming texture as the same surface
        // as a static one; elsewhere streaming would add a full-size copy.
        SDL_RendererInfo info{};
        const bool software =
            SDL_GetRendererInfo(renderer.Native(), &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
        gpu.texture = SDL_CreateTexture(renderer.Native(), SDL_PIXELFORMAT_ARGB8888,
                                        software ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC,
                                        texture.Width(), texture.Height());
        gpu.streaming = software;
        gpu.rendererId = renderer.Id();
        gpu.dirty = true;
        if (!gpu.texture) return nullptr;
        SDL_SetTextureBlendMode(gpu.texture, SDL_BLENDMODE_BLEND);
        gpu.filter = texture.filterMode == FilterMode::Point ? FilterMode::Bilinear : FilterMode::Point;
    }
    if (gpu.filter != texture.filterMode) {
        gpu.filter = texture.filterMode;
        SDL_SetTextureScaleMode(gpu.texture,
                                gpu.filter == FilterMode::Point ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    }
    if (gpu.dirty) {
        Send(texture, gpu, 0, 0, texture.Width(), texture.Height(), texture.uploadedPixels);
        gpu.dirty = false;
    }
    return gpu.texture;
}

void TextureBackend::Upload(Texture2D& texture, int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) return;
    if (!texture.gpu || !Valid(*texture.gpu)) {
        if (texture.gpu) texture.gpu->dirty = true;
        return;
    }
    if (texture.gpu->dirty) return;  // a full upload is pending anyway
    Send(texture, *texture.gpu, x, y, w, h, texture.uploadedPixels);
}

void TextureBackend::UploadCleared(Texture2D& texture, std::span<const Texture2D::RowSpan> spans) {
    // Spans outside the texture are dropped, like ApplyRect's clipping.
    const auto clipped = [&](Texture2D::RowSpan s) {
        s.x0 = std::max(s.x0, 0);
        s.x1 = std::min(s.x1, texture.Width());
        return s.y >= 0 && s.y < texture.Height() && s.x0 < s.x1 ? s : Texture2D::RowSpan{};
    };
    int minX = texture.Width(), maxX = 0, minY = texture.Height(), maxY = -1;
    for (const Texture2D::RowSpan& span : spans) {
        const Texture2D::RowSpan s = clipped(span);
        if (s.x0 >= s.x1) continue;
        minX = std::min(minX, s.x0), maxX = std::max(maxX, s.x1);
        minY = std::min(minY, s.y), maxY = std::max(maxY, s.y);
    }
    if (maxY < minY) return;
    if (!texture.gpu || !Valid(*texture.gpu)) {
        if (texture.gpu) texture.gpu->dirty = true;
        return;
    }
    Texture2D::Gpu& gpu = *texture.gpu;
    if (gpu.dirty) return;  // a full upload is pending anyway
    if (gpu.streaming) {
        // Transparent black is all zero bytes in either byte order, so the
        // screen copy's spans are zeroed directly: no read of the CPU pixels.
        const SDL_Rect rect{minX, texture.Height() - 1 - maxY, maxX - minX, maxY - minY + 1};
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(gpu.texture, &rect, &pixels, &pitch) == 0) {
            auto* top = static_cast<std::uint8_t*>(pixels);
            for (const Texture2D::RowSpan& span : spans) {
                const Texture2D::RowSpan s = clipped(span);
                if (s.x0 >= s.x1) continue;
                std::memset(top + static_cast<std::ptrdiff_t>(maxY - s.y) * pitch + (s.x0 - minX) * 4, 0,
                            static_cast<std::size_t>(s.x1 - s.x0) * 4);
                texture.uploadedPixels += static_cast<std::uint64_t>(s.x1 - s.x0);
            }
            SDL_UnlockTexture(gpu.texture);
            return;
        }
    }
    // Elsewhere: the bounding rectangle of each band of rows, so that a disc
    // sends little more than its own pixels.
    constexpr int BAND = 16;
    int x0 = 0, x1 = 0, y0 = 0, y1 = -1;
    for (const Texture2D::RowSpan& span : spans) {
        const Texture2D::RowSpan s = clipped(span);
        if (s.x0 >= s.x1) continue;
        if (y1 >= y0 && s.y >= y0 && s.y < y0 + BAND) {
            x0 = std::min(x0, s.x0), x1 = std::max(x1, s.x1), y1 = std::max(y1, s.y);
            continue;
        }
        if (y1 >= y0) Send(texture, gpu, x0, y0, x1 - x0, y1 - y0 + 1, texture.uploadedPixels);
        x0 = s.x0, x1 = s.x1, y0 = y1 = s.y;
    }
    if (y1 >= y0) Send(texture, gpu, x0, y0, x1 - x0, y1 - y0 + 1, texture.uploadedPixels);
}

bool TextureBackend::IsUploaded(const Texture2D& texture, const SdlRenderer& renderer) {
    return texture.gpu && Valid(*texture.gpu) && texture.gpu->rendererId == renderer.Id() && !texture.gpu->dirty;
}

void TextureBackend::Release(Texture2D& texture) {
    if (texture.gpu && Valid(*texture.gpu)) SDL_DestroyTexture(texture.gpu->texture);
    texture.gpu.reset();
}

}  // namespace Engine
