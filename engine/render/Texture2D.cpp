/*
 * Keeps a texture's pixels in CPU memory and hands them to TextureBackend when one of the Apply
 * methods is called. Pixels get there from a decoded image, the generated checker or the setters,
 * none of which uploads or changes the content version. Each texture takes its id from an atomic
 * counter, because textures are also constructed on worker threads.
 */
#include "engine/render/Texture2D.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>

#include "engine/app/HeapTrim.h"
#include "engine/log/Debug.h"
#include "engine/render/private/TextureBackend.h"

namespace Engine {
namespace {
// Textures are also made on workers (pictures decoded ahead).
std::atomic<std::uint64_t> nextContentId{1};
}  // namespace

// Sizes below 1 become 1, so there is at least one pixel and the clamps in GetPixel32 have a valid
// range. The pixel count uses the clamped members, which are declared before `pixels` and so are
// set first.
Texture2D::Texture2D(int w, int h, FilterMode filter)
    : filterMode(filter),
      width(std::max(1, w)),
      height(std::max(1, h)),
      pixels(static_cast<std::size_t>(width) * height),
      contentId(nextContentId++) {}

Texture2D::~Texture2D() { TextureBackend::Release(*this); }

std::shared_ptr<Texture2D> Texture2D::LoadFromFile(const std::filesystem::path& file) {
    static const bool imageReady = (IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) != 0;
    (void)imageReady;
    // Pictures come and go with levels: their blocks are returned when freed.
    static const bool mapped = (HeapTrim::MapBlocksFrom(HeapTrim::PICTURE_BLOCK_BYTES), true);
    (void)mapped;
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    if (!loaded) {
        Debug::LogError("image \"" + file.string() + "\": cannot be read: " + IMG_GetError());
        return nullptr;
    }
    // RGBA32 means the bytes lie in memory as R, G, B, A on either endianness, which lets the loop
    // below read rows as Color32.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) {
        Debug::LogError("image \"" + file.string() + "\": cannot be converted: " + SDL_GetError());
        return nullptr;
    }
    auto texture = std::make_shared<Texture2D>(rgba->w, rgba->h);
    SDL_LockSurface(rgba);
    // Source rows are stepped by pitch, since SDL may pad them. With a height of 4, row 0 lands at
    // index 3 * w and row 3 at index 0.
    for (int row = 0; row < rgba->h; ++row) {
        // The file's first row is the top one; ours is the bottom one.
        const auto* src = static_cast<const Color32*>(
            static_cast<const void*>(static_cast<const std::uint8_t*>(rgba->pixels) + row * rgba->pitch));
        std::copy(src, src + rgba->w,
                  texture->pixels.begin() + static_cast<std::ptrdiff_t>(rgba->h - 1 - row) * rgba->w);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return texture;
}

std::shared_ptr<Texture2D> Texture2D::Placeholder() {
    // Built once on first use and then shared, so writing to it would change every user's checker.
    // Pixel (0, 0) is magenta; (20, 5) gives 1 + 0, which is odd, so black.
    static const std::shared_ptr<Texture2D> checker = [] {
        constexpr int SIZE = 64;
        constexpr int CELL = 16;
        auto t = std::make_shared<Texture2D>(SIZE, SIZE, FilterMode::Point);
        for (int y = 0; y < SIZE; ++y)
            for (int x = 0; x < SIZE; ++x)
                t->pixels[static_cast<std::size_t>(y) * SIZE + x] =
                    ((x / CELL + y / CELL) % 2 == 0) ? Color32(255, 0, 255) : Color32(0, 0, 0);
        return t;
    }();
    return checker;
}

Color32 Texture2D::GetPixel32(int x, int y) const {
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    return pixels[static_cast<std::size_t>(y) * width + x];
}

Color Texture2D::GetPixel(int x, int y) const { return GetPixel32(x, y).ToColor(); }

void Texture2D::SetPixel32(int x, int y, Color32 color) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    pixels[static_cast<std::size_t>(y) * width + x] = color;
}

void Texture2D::SetPixel(int x, int y, Color color) { SetPixel32(x, y, Color32::From(color)); }

std::vector<Color> Texture2D::GetPixels() const {
    std::vector<Color> out(pixels.size());
    std::transform(pixels.begin(), pixels.end(), out.begin(), [](Color32 c) { return c.ToColor(); });
    return out;
}

void Texture2D::SetPixels(const std::vector<Color>& colors) {
    if (colors.size() != pixels.size()) {
        Debug::LogWarning("Texture2D::SetPixels: " + std::to_string(colors.size()) + " colours for " +
                          std::to_string(pixels.size()) + " pixels, ignored");
        return;
    }
    // Overwrites the existing storage in place, which keeps pointers from Data() valid; the size
    // check above keeps the write in bounds.
    std::transform(colors.begin(), colors.end(), pixels.begin(), [](Color c) { return Color32::From(c); });
}

void Texture2D::SetPixels32(const std::vector<Color32>& colors) {
    if (colors.size() != pixels.size()) {
        Debug::LogWarning("Texture2D::SetPixels32: " + std::to_string(colors.size()) + " colours for " +
                          std::to_string(pixels.size()) + " pixels, ignored");
        return;
    }
    std::copy(colors.begin(), colors.end(), pixels.begin());
}

void Texture2D::Apply() {
    ++contentVersion;
    TextureBackend::Upload(*this, 0, 0, width, height);
}

void Texture2D::ApplyRect(int x, int y, int w, int h) {
    // Both edges are clamped, not the size, so the visible part survives: at width 64, x = -10
    // with w = 30 sends columns 0 to 19.
    const int x0 = std::clamp(x, 0, width), y0 = std::clamp(y, 0, height);
    const int x1 = std::clamp(x + w, 0, width), y1 = std::clamp(y + h, 0, height);
    ++contentVersion;
    TextureBackend::Upload(*this, x0, y0, x1 - x0, y1 - y0);
}

void Texture2D::ApplyClearedSpans(std::span<const RowSpan> spans) {
    // No spans means no version change, so the frame still counts as unchanged.
    if (spans.empty()) return;
    ++contentVersion;
    TextureBackend::UploadCleared(*this, spans);
}

}  // namespace Engine
