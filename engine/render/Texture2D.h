#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "engine/math/Color.h"
#include "engine/render/Color32.h"
#include "engine/render/FilterMode.h"

namespace Engine {

/// A runtime RGBA8 texture with a CPU copy that code reads and writes per
/// pixel. Pixel (0, 0) is the bottom-left one and index = y * width + x, so
/// rows run from the bottom row up. Changes reach the screen only after
/// Apply (whole texture) or ApplyRect (a rectangle, costing its area).
/// Addressing is clamped: reads outside the texture give the nearest edge pixel.
class Texture2D {
public:
    Texture2D(int width, int height, FilterMode filter = FilterMode::Bilinear);
    ~Texture2D();
    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;

    /// Decodes an image file (PNG); nullptr with a developer log line on failure.
    static std::shared_ptr<Texture2D> LoadFromFile(const std::filesystem::path& file);
    /// The shared magenta-and-black checker shown for missing pictures.
    static std::shared_ptr<Texture2D> Placeholder();

    int Width() const { return width; }
    int Height() const { return height; }
    FilterMode filterMode;

    Color GetPixel(int x, int y) const;
    Color32 GetPixel32(int x, int y) const;
    /// Writes outside the texture are ignored.
    void SetPixel(int x, int y, Color color);
    void SetPixel32(int x, int y, Color32 color);
    std::vector<Color> GetPixels() const;
    /// Needs width * height entries; a wrong count is logged and ignored.
    void SetPixels(const std::vector<Color>& colors);
    const std::vector<Color32>& GetPixels32() const { return pixels; }
    void SetPixels32(const std::vector<Color32>& colors);
    /// Direct access to the CPU pixels (call Apply afterwards). The storage
    /// never moves while the texture lives (SetPixels copies into it), so
    /// callers may keep the pointer as their working copy.
    Color32* Data() { return pixels.data(); }

    /// Sends the whole CPU copy to the screen copy.
    void Apply();
    /// Sends only the rectangle (x, y from the bottom-left; clipped to the texture).
    void ApplyRect(int x, int y, int w, int h);
    /// Pixels x0..x1 (x1 excluded) of row y (from the bottom).
    struct RowSpan {
        int y = 0, x0 = 0, x1 = 0;
    };
    /// The CPU pixels of these spans were set to transparent black: the
    /// screen copy follows (spans are clipped to the texture). Where it is
    /// plain memory the spans are zeroed there too, without reading the CPU
    /// pixels back; elsewhere the bounding rectangles of runs of spans a few
    /// rows apart are sent (fewest when the rows come in increasing order).
    void ApplyClearedSpans(std::span<const RowSpan> spans);
    /// Pixels sent to the screen copy so far (uploads are counted, for tests and benchmarks).
    std::uint64_t UploadedPixels() const { return uploadedPixels; }
    /// Unique for the process's lifetime (an address can be reused, this cannot).
    std::uint64_t ContentId() const { return contentId; }
    /// Grows at every Apply, ApplyRect or ApplyClearedSpans: a frame that shows the same textures
    /// at the same versions in the same places looks the same.
    std::uint64_t ContentVersion() const { return contentVersion; }

    /// Engine-internal: the screen copy (defined by the backend).
    struct Gpu;

private:
    friend class TextureBackend;

    int width;
    int height;
    std::vector<Color32> pixels;
    std::unique_ptr<Gpu> gpu;
    std::uint64_t uploadedPixels = 0;
    std::uint64_t contentId;
    std::uint64_t contentVersion = 0;
};

}  // namespace Engine
