/*
 * Draws sprites, texture regions, filled rectangles and thick lines in frame pixels. While the
 * renderer is recording, each primitive writes a tag letter and the values that decide its pixels;
 * otherwise it makes the SDL calls. Sprites, texture regions and lines are culled before that
 * split, so a record holds nothing that lies off the frame. Sprite drawing and sprite measuring
 * share one placement step, which keeps a measured box equal to the drawn one.
 */
#include "engine/render/private/SdlDraw.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/math/Mathf.h"
#include "engine/render/Color32.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/private/SdlRenderer.h"
#include "engine/render/private/TextureBackend.h"

namespace Engine {
namespace {

SDL_Color ToSdl(Color c) {
    const Color32 b = Color32::From(c);
    return {b.r, b.g, b.b, b.a};
}

// The tint is state kept on the SDL texture, so it has to be set again before every copy or the
// previous user's colour would carry over.
void Modulate(SDL_Texture* t, Color c) {
    const Color32 b = Color32::From(c);
    SDL_SetTextureColorMod(t, b.r, b.g, b.b);
    SDL_SetTextureAlphaMod(t, b.a);
}

// The comparisons are strict: a box that only touches an edge is off the frame, as with x = -10
// and w = 10, where 0 > 0 fails. Empty boxes are off too.
bool OnFrame(const SdlRenderer& r, const SDL_FRect& box) {
    return box.x < r.Width() && box.y < r.Height() && box.x + box.w > 0 && box.y + box.h > 0 && box.w > 0 && box.h > 0;
}

// Bounding box of a w x h rectangle at (x, y) turned by `degrees` (clockwise on screen) about `center`.
SDL_FRect TurnedBox(SDL_FRect dst, SDL_FPoint center, double degrees) {
    if (degrees == 0.0) return dst;
    const double rad = degrees * Mathf::DEG2RAD;
    const double c = std::cos(rad), s = std::sin(rad);
    const float cx = dst.x + center.x, cy = dst.y + center.y;
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    // Corners are taken relative to the pivot, so the turn below is a plain rotation about the
    // origin. A 20x10 box at (0, 0) turned 90 degrees about its top-left corner gets the bounds
    // {-10, 0, 10, 20}.
    const float xs[2] = {dst.x - cx, dst.x + dst.w - cx};
    const float ys[2] = {dst.y - cy, dst.y + dst.h - cy};
    for (float x : xs)
        for (float y : ys) {
            const float px = static_cast<float>(cx + x * c - y * s), py = static_cast<float>(cy + x * s + y * c);
            minX = std::min(minX, px), maxX = std::max(maxX, px), minY = std::min(minY, py), maxY = std::max(maxY, py);
        }
    return {minX, minY, maxX - minX, maxY - minY};
}

// Appends one separate triangle per segment, three vertices each, because the list is drawn
// without indices. Neighbouring segments compute their shared rim angle by the same expression, so
// no gap opens between them.
void AddDisc(std::vector<SDL_Vertex>& v, SDL_FPoint p, float radius, SDL_Color color, int segments) {
    for (int i = 0; i < segments; ++i) {
        const float a0 = 2.0f * Mathf::PI * i / segments, a1 = 2.0f * Mathf::PI * (i + 1) / segments;
        v.push_back({p, color, {0, 0}});
        v.push_back({{p.x + radius * std::cos(a0), p.y + radius * std::sin(a0)}, color, {0, 0}});
        v.push_back({{p.x + radius * std::cos(a1), p.y + radius * std::sin(a1)}, color, {0, 0}});
    }
}

// Id, version and filter mode stand in for the texture's pixels, which are not read here.
void RecordTexture(SdlRenderer& r, const Texture2D& t) {
    r.RecordValue(t.ContentId());
    r.RecordValue(t.ContentVersion());
    r.RecordValue(static_cast<int>(t.filterMode));
}

void RecordRect(SdlRenderer& r, const SDL_FRect& f) {
    const float v[4] = {f.x, f.y, f.w, f.h};
    r.Record(v, sizeof v);
}

// Records the same rounded bytes that drawing uses, so colours that differ only below a byte step
// record alike.
void RecordColor(SdlRenderer& r, Color c) {
    const Color32 b = Color32::From(c);
    const std::uint8_t v[4] = {b.r, b.g, b.b, b.a};
    r.Record(v, sizeof v);
}

/// Where a sprite lands on the screen: its unturned box, pivot, turn and
/// turned bounds. False when it has no size.
struct SpriteOnScreen {
    bool flipX = false, flipY = false;
    SDL_FPoint center{0.0f, 0.0f};
    SDL_FRect dst{0.0f, 0.0f, 0.0f, 0.0f};
    double angle = 0.0;
    SDL_FRect box{0.0f, 0.0f, 0.0f, 0.0f};
};

// A 64 pixel wide rect at 32 pixels per unit, scaled by -2 under a camera of 50 pixels per unit,
// becomes 64 / 32 * 2 * 50 = 200 pixels wide and mirrored. When either size is not positive, g
// keeps its defaults.
bool PlaceSprite(const Sprite& sprite, const Camera& camera, const SpritePlacement& place, SpriteOnScreen& g) {
    const float ppu = camera.PixelsPerUnit();
    const float w = sprite.rect.width / sprite.pixelsPerUnit * std::fabs(place.scale.x) * ppu;
    const float h = sprite.rect.height / sprite.pixelsPerUnit * std::fabs(place.scale.y) * ppu;
    if (w <= 0.0f || h <= 0.0f) return false;
    // A negative scale mirrors as well, so together with the flip flag the two cancel out.
    g.flipX = place.flipX != (place.scale.x < 0.0f);
    g.flipY = place.flipY != (place.scale.y < 0.0f);
    // A flip mirrors about the pivot, so the pivot's place in the box mirrors too.
    const float px = g.flipX ? 1.0f - sprite.pivot.x : sprite.pivot.x;
    const float py = g.flipY ? 1.0f - sprite.pivot.y : sprite.pivot.y;
    // The pivot counts up from the bottom while the screen counts down, hence 1 - py. A pivot of
    // (0.25, 0) in a 200x100 box gives (50, 100), on the bottom edge.
    g.center = {px * w, (1.0f - py) * h};
    const Vector3 s = camera.WorldToScreenPoint(place.position);
    g.dst = {s.x - g.center.x, s.y - g.center.y, w, h};
    // SDL turns clockwise for positive angles, so the sign is reversed.
    g.angle = -place.rotation;
    g.box = TurnedBox(g.dst, g.center, g.angle);
    return true;
}

}  // namespace

// The bounds are written only when the result is true, and they are the turned box, not clipped to
// the frame.
bool SdlDraw::WorldSprite(SdlRenderer& r, const Sprite& sprite, const Camera& camera, const SpritePlacement& place,
                          Color color, SDL_FRect* bounds) {
    if (!sprite.texture || color.a <= 0.0f) return false;
    SpriteOnScreen g;
    if (!PlaceSprite(sprite, camera, place, g) || !OnFrame(r, g.box)) return false;
    const bool flipX = g.flipX, flipY = g.flipY;
    const SDL_FPoint center = g.center;
    const SDL_FRect dst = g.dst;
    const double angle = g.angle;
    const SDL_FRect box = g.box;
    // Sprite rects start at the bottom-left and SDL's at the top-left: in a 256 pixel high
    // texture, a rect at y = 0 with height 64 starts at row 192.
    const SDL_Rect src{static_cast<int>(sprite.rect.x),
                       static_cast<int>(sprite.texture->Height() - (sprite.rect.y + sprite.rect.height)),
                       static_cast<int>(sprite.rect.width), static_cast<int>(sprite.rect.height)};
    const int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
    if (r.IsRecording()) {
        r.RecordValue('S');
        RecordTexture(r, *sprite.texture);
        const int s4[5] = {src.x, src.y, src.w, src.h, flip};
        r.Record(s4, sizeof s4);
        RecordRect(r, dst);
        r.RecordValue(angle);
        const float c2[2] = {center.x, center.y};
        r.Record(c2, sizeof c2);
        RecordColor(r, color);
        if (bounds) *bounds = box;
        return true;
    }
    SDL_Texture* t = TextureBackend::Acquire(*sprite.texture, r);
    if (!t) return false;
    Modulate(t, color);
    SDL_RenderCopyExF(r.Native(), t, &src, &dst, angle, &center, static_cast<SDL_RendererFlip>(flip));
    if (bounds) *bounds = box;
    return true;
}

// Ignores colour, so a fully transparent sprite still has a box. An off-frame sprite fills the box
// and returns false; without a texture or a size the box is left untouched.
bool SdlDraw::WorldSpriteBox(const SdlRenderer& r, const Sprite& sprite, const Camera& camera,
                             const SpritePlacement& place, SDL_FRect& box) {
    if (!sprite.texture) return false;
    SpriteOnScreen g;
    if (!PlaceSprite(sprite, camera, place, g)) return false;
    box = g.box;
    return OnFrame(r, box);
}

bool SdlDraw::TextureRect(SdlRenderer& r, Texture2D& texture, SDL_FRect src, SDL_FRect dst, Color color) {
    if (!OnFrame(r, dst) || color.a <= 0.0f) return false;
    // The size is rounded and kept at 1 or more, so a region 0.4 pixels wide still samples one
    // column.
    const SDL_Rect s{static_cast<int>(src.x), static_cast<int>(texture.Height() - (src.y + src.h)),
                     std::max(1, static_cast<int>(std::lround(src.w))),
                     std::max(1, static_cast<int>(std::lround(src.h)))};
    if (r.IsRecording()) {
        r.RecordValue('T');
        RecordTexture(r, texture);
        const int s4[4] = {s.x, s.y, s.w, s.h};
        r.Record(s4, sizeof s4);
        RecordRect(r, dst);
        RecordColor(r, color);
        return true;
    }
    SDL_Texture* t = TextureBackend::Acquire(texture, r);
    if (!t) return false;
    Modulate(t, color);
    SDL_RenderCopyF(r.Native(), t, &s, &dst);
    return true;
}

void SdlDraw::FillRect(SdlRenderer& r, SDL_FRect dst, Color color) {
    if (r.IsRecording()) {
        r.RecordValue('F');
        RecordRect(r, dst);
        RecordColor(r, color);
        return;
    }
    const Color32 b = Color32::From(color);
    // The draw blend mode is shared renderer state, and the mask compositor's clears leave it at
    // SDL_BLENDMODE_NONE, so it is set on each fill.
    SDL_SetRenderDrawBlendMode(r.Native(), SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(r.Native(), b.r, b.g, b.b, b.a);
    SDL_RenderFillRectF(r.Native(), &dst);
}

// Each segment becomes its own quad with no joint to the next; with caps on, a disc at every point
// rounds both ends and corners.
bool SdlDraw::Line(SdlRenderer& r, const LineRenderer& line, const Camera& camera, SDL_FRect* bounds) {
    const int n = line.PositionCount();
    if (n < 2 && !(n == 1 && line.numCapVertices > 0)) return false;
    const float ppu = camera.PixelsPerUnit();
    std::vector<SDL_Vertex> verts;
    std::vector<SDL_FPoint> points;
    for (int i = 0; i < n; ++i) {
        const Vector3 s = camera.WorldToScreenPoint(line.WorldPoint(i));
        points.push_back({s.x, s.y});
    }
    // Half width in pixels and colour at a point, blended by index, not by distance. With three
    // points, widths 0.2 to 0.4 and 100 pixels per unit, the middle one gets 0.3 * 100 * 0.5 = 15.
    // A single point uses the start values, which avoids dividing by zero.
    auto at = [&](int i) {
        const float t = n > 1 ? static_cast<float>(i) / (n - 1) : 0.0f;
        return std::pair{Mathf::Lerp(line.startWidth, line.endWidth, t) * ppu * 0.5f,
                         ToSdl(Color::Lerp(line.startColor, line.endColor, t))};
    };
    for (int i = 0; i + 1 < n; ++i) {
        const SDL_FPoint a = points[static_cast<std::size_t>(i)], b = points[static_cast<std::size_t>(i) + 1];
        const float dx = b.x - a.x, dy = b.y - a.y, len = std::sqrt(dx * dx + dy * dy);
        if (len <= 1e-4f) continue;  // a repeated point has no direction
        // Unit normal of the segment; stepping the half width along it both ways gives the quad's
        // corners.
        const float nx = -dy / len, ny = dx / len;
        const auto [wa, ca] = at(i);
        const auto [wb, cb] = at(i + 1);
        const SDL_Vertex q0{{a.x + nx * wa, a.y + ny * wa}, ca, {0, 0}}, q1{{a.x - nx * wa, a.y - ny * wa}, ca, {0, 0}};
        const SDL_Vertex q2{{b.x + nx * wb, b.y + ny * wb}, cb, {0, 0}}, q3{{b.x - nx * wb, b.y - ny * wb}, cb, {0, 0}};
        // Two triangles that share the diagonal from q1 to q2.
        verts.insert(verts.end(), {q0, q1, q2, q1, q3, q2});
    }
    if (line.numCapVertices > 0) {
        const int segments = 12 + 2 * line.numCapVertices;
        for (int i = 0; i < n; ++i) {
            const auto [w, c] = at(i);
            AddDisc(verts, points[static_cast<std::size_t>(i)], w, c, segments);
        }
    }
    // Happens when all points coincide and there are no caps.
    if (verts.empty()) return false;
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    // Measured from the finished vertices, so width and caps count towards the bounds.
    for (const SDL_Vertex& v : verts) {
        minX = std::min(minX, v.position.x), maxX = std::max(maxX, v.position.x);
        minY = std::min(minY, v.position.y), maxY = std::max(maxY, v.position.y);
    }
    const SDL_FRect box{minX, minY, maxX - minX, maxY - minY};
    if (!OnFrame(r, box)) return false;
    if (r.IsRecording()) {
        r.RecordValue('L');
        for (const SDL_Vertex& v : verts) {
            const float p[2] = {v.position.x, v.position.y};
            const std::uint8_t c[4] = {v.color.r, v.color.g, v.color.b, v.color.a};
            r.Record(p, sizeof p);
            r.Record(c, sizeof c);
        }
        if (bounds) *bounds = box;
        return true;
    }
    // Untextured geometry takes its blend mode from the renderer's draw state, and its colours
    // from the vertices.
    SDL_SetRenderDrawBlendMode(r.Native(), SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(r.Native(), nullptr, verts.data(), static_cast<int>(verts.size()), nullptr, 0);
    if (bounds) *bounds = box;
    return true;
}

}  // namespace Engine
