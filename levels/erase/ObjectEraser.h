#pragma once
#include <algorithm>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/render/Color32.h"
#include "engine/render/Texture2D.h"

namespace Engine {
class Collider2D;
class SpriteRenderer;
}  // namespace Engine
class HintObject;

/// An erasable piece of an erase level: a sprite whose pixels under the
/// brush become transparent in a private copy of its texture. An accepted
/// piece must be rubbed away; a decoy shows its whole picture again at every
/// finger release and never holds back the win.
///
/// The piece's sprite covers its whole source texture, its collider's bounds
/// are exactly the sprite's area and it is not rotated: brush points map from
/// the collider's bounds onto the texture.
///
/// Cost: a stamp clears the covered span of each row of its box (the span is
/// worked out once per row, in integer arithmetic except at the rule's
/// rounded band ends) and sends only the spans it changed to the screen copy;
/// the done test is O(1) because the count of transparent inner pixels is
/// kept up to date as pixels change. The working pixels are the texture's own
/// CPU pixels, so a changed pixel is written once before its upload.
class ObjectEraser : public Engine::Component {
public:
    static void RegisterType();

    /// Brush radius in texture pixels, whatever the template holds.
    static constexpr int BRUSH_RADIUS = 65;
    /// Part of the texture on each side that the done test never counts.
    static constexpr float BORDER_FRACTION = 0.1f;
    static constexpr double DONE_RATIO = 0.9;
    /// Seconds over which an accepted cover's leftovers fade once the level is won.
    static constexpr float WIN_FADE_SECONDS = 0.45f;
    static constexpr float PIXELS_PER_UNIT = 100.0f;
    /// Written into erased pixels: transparent black.
    static constexpr Engine::Color32 zeroAlpha{0, 0, 0, 0};

    struct PixelPoint {
        int x = 0;
        int y = 0;
        constexpr bool operator==(const PixelPoint&) const = default;
    };
    /// This frame's point query: the brush point and the collider found there.
    struct PointHit {
        Engine::Vector2 point;
        Engine::Collider2D* collider = nullptr;
    };

    // Template fields.
    HintObject* hintObject = nullptr;
    bool _isAccept = false;

    // Run-time fields.
    std::shared_ptr<Engine::Texture2D> m_Texture;
    /// Working pixels, W x H, row by row from the bottom row (index = y * W + x):
    /// a view of `m_Texture`'s CPU pixels (empty before set-up).
    std::span<Engine::Color32> m_Colors;
    /// The source pixels, kept to restore a decoy.
    std::vector<Engine::Color32> m_ColorDefault;
    Engine::SpriteRenderer* spriteRend = nullptr;
    PixelPoint lastPos;
    int erSize = BRUSH_RADIUS;
    /// A rub of this piece is in progress (finger held, this piece stamped).
    bool Drawing = false;
    PointHit hit;

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    /// Decoys always; accepted pieces once at least 90% of the inner part is transparent.
    bool Checkdone() const;
    /// Left of the fade after the win, in seconds.
    float fadeLeft = WIN_FADE_SECONDS;
    void showHint();
    /// Stamps the brush at `hit`: a disc on the first stamp of a rub, then the
    /// capsule from the previous stamp.
    void UpdateTexture();

    /// Inner pixels (outside the border) whose alpha is below full.
    int TransparentInnerCount() const { return innerTransparent; }
    /// The inner area the done test divides by.
    int InnerArea() const;

    /// A rubbed decoy shakes its head this far (world units) and this long when it comes back.
    static constexpr float WOBBLE_REACH = 0.12f;
    static constexpr float WOBBLE_SECONDS = 0.32f;

private:
    void FadeAfterWin();
    /// A decoy that was rubbed and comes back: a short side-to-side wobble and the "wrong" sound.
    void Wobble();
    bool rubbedSinceRestore = false;
    Engine::Vector3 restPosition{};
    struct Box {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // x1, y1 excluded
        bool Empty() const { return x1 <= x0 || y1 <= y0; }
        /// Pixels xa..xb of row y; in the header so that the stamp's row loop inlines it.
        void AddSpan(int xa, int xb, int y) {
            if (Empty()) {
                *this = {xa, y, xb + 1, y + 1};
                return;
            }
            x0 = std::min(x0, xa);
            y0 = std::min(y0, y);
            x1 = std::max(x1, xb + 1);
            y1 = std::max(y1, y + 1);
        }
        void Add(const Box& other);
    };

    void RestoreDefault();

    int width = 0;
    int height = 0;
    int marginX = 0;
    int marginY = 0;
    int innerTransparent = 0;
    /// The brush radius of the last stamp (a rub's old disc is known erased only at the same radius).
    int lastRadius = -1;
    int defaultInnerTransparent = 0;
    /// Every pixel changed since the picture was last whole (what a decoy restores).
    Box changedSinceRestore;
    /// The spans a stamp cleared, for the upload: kept between stamps so that a rub allocates nothing.
    std::vector<Engine::Texture2D::RowSpan> clearedSpans;
    /// For the brush radius r: the widest h with h^2 + dy^2 <= r^2, by |dy| (0..r).
    std::vector<int> halfWidths;
};
