#pragma once
// Private to the engine's .cpp files: the screen copy of a Texture2D.
#include <SDL.h>

#include <cstdint>
#include <span>

#include "engine/render/Texture2D.h"

namespace Engine {

class SdlRenderer;

struct Texture2D::Gpu {
    SDL_Texture* texture = nullptr;
    std::uint64_t rendererId = 0;
    bool dirty = true;  // the next use uploads everything
    FilterMode filter = FilterMode::Bilinear;
    /// On the software renderer the SDL texture is streaming: its pixels are
    /// plain memory that uploads write in place, with no staging copy.
    bool streaming = false;
};

/// Gives the SDL texture of a Texture2D on a renderer, creating and
/// uploading it when needed.
class TextureBackend {
public:
    static SDL_Texture* Acquire(Texture2D& texture, SdlRenderer& renderer);
    /// Uploads the rectangle (bottom-left origin) if the screen copy exists; else marks it dirty.
    static void Upload(Texture2D& texture, int x, int y, int w, int h);
    /// Follows spans of the CPU pixels that were set to all zero bytes (see Texture2D::ApplyClearedSpans).
    static void UploadCleared(Texture2D& texture, std::span<const Texture2D::RowSpan> spans);
    static void Release(Texture2D& texture);
    /// The texture has an up-to-date screen copy on this renderer.
    static bool IsUploaded(const Texture2D& texture, const SdlRenderer& renderer);
};

}  // namespace Engine
