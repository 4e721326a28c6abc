/*
 * Draws the images, texts and open dropdown lists of the user interface through SDL, in the order
 * CanvasOrder gives. The same walk serves two modes: while recording, each picture is drawn and
 * handed to the renderer with its hash and the rectangle it covers; otherwise the renderer decides
 * by number which pictures are drawn. Dropdown lists come last, over everything else, and are not
 * recorded.
 */
#include "engine/ui/CanvasPass.h"

#include <cmath>
#include <map>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/private/SdlDraw.h"
#include "engine/render/private/SdlRenderer.h"
#include "engine/ui/CanvasOrder.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextRasterizer.h"
#include "engine/ui/UIRect.h"

namespace Engine {
namespace {

SDL_FRect ToSdl(const Rect& r) { return {r.x, r.y, r.width, r.height}; }

// The sign is dropped, so a mirrored object still gives its text a positive size and DrawText
// doesn't reject it.
Vector2 ScaleOf(const GameObject& go) {
    const Vector3 s = go.transform->LossyScale();
    return {std::fabs(s.x), std::fabs(s.y)};
}

/// Each picture drawn returns where it lands (empty: nowhere).
SDL_FRect DrawImage(SdlRenderer& r, const Image& image, const Rect& box) {
    SDL_FRect dst = ToSdl(box);
    // Other image types ignore fillAmount and count as full; the clamp keeps the drawn part inside
    // the box.
    const float fill = image.type == ImageType::Filled ? std::clamp(image.fillAmount, 0.0f, 1.0f) : 1.0f;
    if (fill <= 0.0f) return {};
    // At width 200 and fill 0.25 the cut is 150 and 50 remain. Origin 1 moves x by 150 and so
    // keeps the right part; other origins keep the left.
    const float cut = dst.w * (1.0f - fill);
    dst.w -= cut;
    if (image.fillOrigin == 1) dst.x += cut;
    // Without a texture the image is a plain rectangle in its colour, and the fill still applies.
    if (!image.sprite || !image.sprite->texture) {
        SdlDraw::FillRect(r, dst, image.DrawnColor());
        return dst;
    }
    const Rect& sr = image.sprite->rect;
    // The source is cut by the same share as the target, so the picture is uncovered rather than
    // squeezed: a sprite 64 wide at fill 0.25 shows 16, starting 48 further in for origin 1.
    SDL_FRect src{sr.x, sr.y, sr.width * fill, sr.height};
    if (image.fillOrigin == 1) src.x += sr.width * (1.0f - fill);
    return SdlDraw::TextureRect(r, *image.sprite->texture, src, dst, image.DrawnColor()) ? dst : SDL_FRect{};
}

SDL_FRect PlaceText(SdlRenderer& r, Texture2D& picture, const Rect& box, TextAnchor alignment, Color color,
                    Vector2 scale = {1.0f, 1.0f}) {
    // The anchor's number is read as a cell of a 3 by 3 grid, so the enum's order matters: 5 gives
    // column 2 and row 1, the right edge at middle height.
    const int a = static_cast<int>(alignment);
    const float w = static_cast<float>(picture.Width()) * scale.x, h = static_cast<float>(picture.Height()) * scale.y;
    const int column = a % 3, row = a / 3;
    // A picture larger than its box isn't clipped here: 140 wide, centred in 100, it starts 20
    // before the box.
    float x = column == 0 ? box.x : column == 1 ? box.x + (box.width - w) * 0.5f : box.x + box.width - w;
    float y = row == 0 ? box.y : row == 1 ? box.y + (box.height - h) * 0.5f : box.y + box.height - h;
    // Whole pixels keep glyphs sharp; a scaled label is between pixels anyway.
    if (scale.x == 1.0f && scale.y == 1.0f) {
        x = std::round(x);
        y = std::round(y);
    }
    const SDL_FRect dst{x, y, w, h};
    const SDL_FRect src{0, 0, static_cast<float>(picture.Width()), static_cast<float>(picture.Height())};
    return SdlDraw::TextureRect(r, picture, src, dst, color) ? dst : SDL_FRect{};
}

SDL_FRect DrawText(SdlRenderer& r, const Text& text, const Rect& box, Vector2 scale) {
    // A scaled label (a pulsing button's) scales with its box and keeps its
    // lines: it wraps at its own width, so an animation never lays it out again.
    if (scale.x <= 0.0f || scale.y <= 0.0f) return {};
    // Undoes the scale to get the wrapping width: a box of 360 at scale 2 wraps at 180. The cast
    // cuts off fractions, so the small addition keeps 179.9999 from becoming 179.
    auto picture = text.Rendered(static_cast<int>(box.width / scale.x + 1e-3f));
    return picture ? PlaceText(r, *picture, box, text.alignment, text.DrawnColor(), scale) : SDL_FRect{};
}

std::shared_ptr<Texture2D> RowPicture(const std::string& text, int fontSize) {
    // Open lists redraw every frame; their few labels are kept, not re-rendered.
    static std::map<std::pair<std::string, int>, std::shared_ptr<Texture2D>> cache;
    constexpr std::size_t CACHE_LIMIT = 128;
    const auto key = std::pair{text, fontSize};
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    // Dropping the whole cache bounds its size; pictures still in use live on through their shared
    // pointers.
    if (cache.size() >= CACHE_LIMIT) cache.clear();
    // A null result is stored too, so it isn't rendered again on each frame.
    return cache[key] = TextRasterizer::Render(text, fontSize, false, 0, 0);
}

void DrawList(SdlRenderer& r, const Dropdown& d) {
    const Color rowColor{1, 1, 1, 1}, selectedColor{0.85f, 0.85f, 0.85f, 1}, textColor{0.196f, 0.196f, 0.196f, 1};
    for (int i = 0; i < static_cast<int>(d.options.size()); ++i) {
        const Rect row = d.OptionRect(i);
        // The background goes first, under the label. A value outside the options highlights no
        // row.
        SdlDraw::FillRect(r, ToSdl(row), i == d.value ? selectedColor : rowColor);
        auto picture = RowPicture(d.options[static_cast<std::size_t>(i)], d.itemFontSize);
        // The label keeps 10 units free on both sides: a row 300 wide leaves it 280.
        if (picture)
            PlaceText(r, *picture, {row.x + 10, row.y, row.width - 20, row.height}, TextAnchor::MiddleLeft, textColor);
    }
}

}  // namespace

void CanvasPass::Draw(World& world, SdlRenderer& r) {
    // Pictures are numbered in drawing order, so the static layer can hold
    // the ones that stand still (see SdlRenderer's overlay pieces).
    const bool recording = r.IsRecording();
    std::size_t piece = 0;
    for (GameObject* go : CanvasOrder::Collect(world)) {
        const UIRect* rect = go->GetComponent<UIRect>();
        if (!rect) continue;
        const Rect box = rect->ScreenRect();
        for (const auto& c : go->Components()) {
            if (c->IsDestroyed() || !c->IsEnabled()) continue;
            const auto* image = dynamic_cast<const Image*>(c.get());
            const auto* text = image ? nullptr : dynamic_cast<const Text*>(c.get());
            if (!image && !text) continue;
            // Counted before the skip below, so a picture keeps its number whether or not those
            // before it are drawn.
            const std::size_t index = piece++;
            if (!recording && !r.DrawsOverlayItem(index)) continue;
            // This result is thrown away so that the hash taken after drawing covers this picture
            // alone.
            if (recording) r.TakeItemHash();
            const SDL_FRect drawn = image ? DrawImage(r, *image, box) : DrawText(r, *text, box, ScaleOf(*go));
            // Added even when nothing was drawn, because a missing item would shift the numbers of
            // all later ones.
            if (recording) r.AddOverlayItem({r.TakeItemHash(), false, 0, drawn, {}});
        }
    }
    // Open lists change with every pointer move: never held.
    if (!recording && !r.DrawsOverlayItem(piece)) return;
    // By now piece equals the number of pictures, so all lists together were asked for as one item
    // after the last.
    for (Dropdown* d : CanvasOrder::OpenDropdowns(world)) DrawList(r, *d);
}

}  // namespace Engine
