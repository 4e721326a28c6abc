#include "levels/erase/ObjectEraser.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "engine/core/ObjectInfo.h"
#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/log/Debug.h"
#include "engine/math/Rect.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/FilterMode.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture2D.h"
#include "levels/core/LevelHost.h"
#include "levels/erase/Eraser.h"
#include "levels/erase/HintObject.h"

using Engine::Color32;

namespace {
/// The level whose accepted pieces start their hint marker at set-up.
constexpr int HINT_LEVEL = 7;
constexpr std::uint8_t OPAQUE = 255;
}  // namespace

void ObjectEraser::Box::Add(const Box& other) {
    if (other.Empty()) return;
    if (Empty()) {
        *this = other;
        return;
    }
    x0 = std::min(x0, other.x0);
    y0 = std::min(y0, other.y0);
    x1 = std::max(x1, other.x1);
    y1 = std::max(y1, other.y1);
}

void ObjectEraser::Start() {
    erSize = BRUSH_RADIUS;
    if (Eraser::Instance) {
        Eraser::Instance->objectErasers.push_back(this);
    } else {
        Engine::Debug::LogWarning("erasable piece \"" + Engine::NameOf(gameObject) +
                                  "\": no eraser in the scene, so no win check will ask it");
    }

    spriteRend = GetComponent<Engine::SpriteRenderer>();
    const std::shared_ptr<Engine::Sprite> source = spriteRend ? spriteRend->sprite : nullptr;
    if (!source || !source->texture) {
        Engine::Debug::LogError("erasable piece \"" + Engine::NameOf(gameObject) +
                                "\" has no sprite renderer with a picture; it cannot be erased and counts as done");
        return;
    }

    width = source->texture->Width();
    height = source->texture->Height();
    marginX = static_cast<int>(static_cast<float>(width) * BORDER_FRACTION);
    marginY = static_cast<int>(static_cast<float>(height) * BORDER_FRACTION);

    m_Texture = std::make_shared<Engine::Texture2D>(width, height, Engine::FilterMode::Bilinear);
    m_ColorDefault = source->texture->GetPixels32();
    m_Texture->SetPixels32(m_ColorDefault);
    m_Colors = {m_Texture->Data(), m_ColorDefault.size()};
    m_Texture->Apply();
    spriteRend->sprite = Engine::Sprite::Create(m_Texture, source->rect, {0.5f, 0.5f}, PIXELS_PER_UNIT);

    // Pixels already transparent in the source picture count as erased.
    int count = 0;
    for (int y = marginY; y < height - marginY; ++y)
        for (int x = marginX; x < width - marginX; ++x)
            if (m_Colors[static_cast<std::size_t>(y) * width + x].a < OPAQUE) ++count;
    innerTransparent = defaultInnerTransparent = count;

    const LevelHost* host = LevelHost::Instance();
    if (_isAccept && host && host->CurrentLevelNumber() == HINT_LEVEL && hintObject) hintObject->CallHint();
}

void ObjectEraser::OnDestroy() {
    // Keeps the registry free of pieces that no longer exist.
    if (Eraser::Instance) std::erase(Eraser::Instance->objectErasers, this);
}

void ObjectEraser::Update() {
    FadeAfterWin();
    if (Engine::Input::GetMouseButtonUp(0)) {
        if (!_isAccept) RestoreDefault();
        if (hintObject) hintObject->CancelHint();
    }
    if (!Engine::Input::GetMouseButton(0)) {
        Drawing = false;
        return;
    }
    Engine::Vector3 brush;
    if (!Eraser::BrushPoint(brush)) return;
    hit.point = {brush.x, brush.y};
    hit.collider = Engine::Physics2D::OverlapPoint(hit.point);
    // Off this piece the rub goes on: the next stamp on it joins the last one.
    if (hit.collider && hit.collider->gameObject == gameObject) {
        UpdateTexture();
        Drawing = true;
    }
}

void ObjectEraser::FadeAfterWin() {
    // Once the level is won, the strips left of a cover (the 10% border and
    // what the brush missed) fade away instead of staying over the prize.
    if (!_isAccept || !spriteRend) return;
    const LevelHost* host = LevelHost::Instance();
    if (!host || !host->LevelWon()) return;
    if (fadeLeft <= 0.0f) return;
    fadeLeft = std::max(0.0f, fadeLeft - Engine::Time::DeltaTime());
    Engine::Color c = spriteRend->color;
    c.a = fadeLeft / WIN_FADE_SECONDS;
    spriteRend->color = c;
}

int ObjectEraser::InnerArea() const { return (width - 2 * marginX) * (height - 2 * marginY); }

bool ObjectEraser::Checkdone() const {
    if (!_isAccept) return true;
    if (!m_Texture) return true;  // logged at set-up
    const float ratio = static_cast<float>(innerTransparent) / static_cast<float>(InnerArea());
    return static_cast<double>(ratio) >= DONE_RATIO;
}

void ObjectEraser::showHint() {
    if (hintObject) hintObject->CallHint();
}

namespace {

/// The stamp's shape as the per-pixel test the game has always used: a disc
/// on a rub's first stamp, else the capsule around the segment from..to.
/// Spans are found with it at their ends, so their pixels match it exactly.
struct Stamp {
    bool capsule = false;
    float ox = 0, oy = 0, dx = 0, dy = 0, len2 = 0, r2 = 0;
    /// sqrt(r2), and r times the segment's length: the rough spans' bounds, once per stamp.
    float r = 0, rl = 0;
    int cx = 0, cy = 0;

    bool Covers(int x, int y) const {
        if (!capsule) {
            const float ex = static_cast<float>(x - cx), ey = static_cast<float>(y - cy);
            return ex * ex + ey * ey <= r2;
        }
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        float t = ((fx - ox) * dx + (fy - oy) * dy) / len2;
        t = std::clamp(t, 0.0f, 1.0f);
        const float ex = fx - (ox + t * dx);
        const float ey = fy - (oy + t * dy);
        return ex * ex + ey * ey <= r2;
    }

    /// The x range [lo, hi] the shape covers on row y in exact arithmetic
    /// (here rounded); false when the row misses it.
    bool RoughSpan(int y, float& lo, float& hi) const {
        const float fy = static_cast<float>(y);
        bool any = false;
        const auto disc = [&](float px, float py) {
            const float h = r2 - (fy - py) * (fy - py);
            if (h < 0.0f) return;
            const float w = std::sqrt(h);
            lo = any ? std::min(lo, px - w) : px - w;
            hi = any ? std::max(hi, px + w) : px + w;
            any = true;
        };
        if (!capsule) {
            disc(static_cast<float>(cx), static_cast<float>(cy));
        } else {
            disc(ox, oy);
            disc(ox + dx, oy + dy);
            // The band between the discs: |cross(p - o, d)| <= r |d| and
            // 0 <= dot(p - o, d) <= |d|^2, each linear in x on this row.
            float a = -1e30f, b = 1e30f;
            const auto clip = [&](float coef, float base, float low, float high) {
                // low <= coef * x + base <= high
                if (coef == 0.0f) {
                    if (base < low || base > high) a = 1e30f, b = -1e30f;
                    return;
                }
                float x0 = (low - base) / coef, x1 = (high - base) / coef;
                if (x0 > x1) std::swap(x0, x1);
                a = std::max(a, x0), b = std::min(b, x1);
            };
            clip(dy, -ox * dy - (fy - oy) * dx, -rl, rl);
            clip(dx, -ox * dx + (fy - oy) * dy, 0.0f, len2);
            if (a <= b) {
                lo = any ? std::min(lo, a) : a;
                hi = any ? std::max(hi, b) : b;
                any = true;
            }
        }
        return any;
    }
};

/// Over n pixels: ORs their bytes into `any`, with COUNT adds how many
/// are opaque, and clears them (clearing pixels already all zero changes
/// nothing, so the read and the write share one pass). Four pixels per step
/// in plain 32-bit lanes that stay apart until the end, which the compiler
/// keeps in one vector register each.
template <bool COUNT>
void ScanAndClear(Color32* p, int n, std::uint32_t& any, int& opaque) {
    static_assert(sizeof(Color32) == 4 && offsetof(Color32, a) == 3 && std::endian::native == std::endian::little);
    auto* bytes = static_cast<unsigned char*>(static_cast<void*>(p));
    constexpr std::uint32_t ZERO[4] = {};
    std::uint32_t bits[4] = {}, found[4] = {};
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        unsigned char* at = bytes + static_cast<std::ptrdiff_t>(i) * 4;
        std::uint32_t v[4];
        std::memcpy(v, at, sizeof v);
        for (int k = 0; k < 4; ++k) {
            bits[k] |= v[k];
            if constexpr (COUNT) found[k] += (v[k] >> 24) == OPAQUE ? 1u : 0u;
        }
        std::memcpy(at, ZERO, sizeof ZERO);
    }
    for (; i < n; ++i) {
        unsigned char* at = bytes + static_cast<std::ptrdiff_t>(i) * 4;
        std::uint32_t v;
        std::memcpy(&v, at, sizeof v);
        bits[0] |= v;
        if constexpr (COUNT) found[0] += (v >> 24) == OPAQUE ? 1u : 0u;
        std::memcpy(at, ZERO, sizeof v);
    }
    any |= (bits[0] | bits[1]) | (bits[2] | bits[3]);
    opaque += static_cast<int>((found[0] + found[1]) + (found[2] + found[3]));
}

/// One pass over a span, left erased: whether any pixel was visible (not
/// all zero bytes), and how many of those in [innerA, innerB] were opaque.
bool ClearSpan(Color32* p, int n, int innerA, int innerB, int& opaque) {
    // Transparent black is all zero bytes.
    static_assert(ObjectEraser::zeroAlpha.r == 0 && ObjectEraser::zeroAlpha.g == 0 && ObjectEraser::zeroAlpha.b == 0 &&
                  ObjectEraser::zeroAlpha.a == 0);
    std::uint32_t any = 0;
    opaque = 0;
    if (innerA > innerB) {
        ScanAndClear<false>(p, n, any, opaque);
    } else {
        ScanAndClear<false>(p, innerA, any, opaque);
        ScanAndClear<true>(p + innerA, innerB - innerA + 1, any, opaque);
        ScanAndClear<false>(p + innerB + 1, n - innerB - 1, any, opaque);
    }
    return any != 0;
}

}  // namespace

void ObjectEraser::UpdateTexture() {
    if (!m_Texture || !hit.collider) return;
    const Engine::Rect bounds = hit.collider->Bounds();
    if (!(bounds.width > 0.0f) || !(bounds.height > 0.0f)) return;

    const float px = (hit.point.x - bounds.x) * (static_cast<float>(width) / bounds.width);
    const float py = (hit.point.y - bounds.y) * (static_cast<float>(height) / bounds.height);
    // A point far outside the bounds (never given by the query) is ignored
    // rather than converted out of the integer range.
    constexpr float LIMIT = static_cast<float>(std::numeric_limits<int>::max() / 4);
    if (!(std::fabs(px) < LIMIT) || !(std::fabs(py) < LIMIT)) return;
    const PixelPoint c{static_cast<int>(px), static_cast<int>(py)};

    if (!Drawing) lastPos = c;
    // A held finger that has not moved (c equals lastPos) writes nothing.
    if (Drawing && c == lastPos) return;
    const int r = erSize;
    const int x0 = std::clamp(std::min(c.x, lastPos.x) - r, 0, width);
    const int x1 = std::clamp(std::max(c.x, lastPos.x) + r, 0, width);
    const int y0 = std::clamp(std::min(c.y, lastPos.y) - r, 0, height);
    const int y1 = std::clamp(std::max(c.y, lastPos.y) + r, 0, height);

    Stamp stamp;
    // Integer squares are exact as floats at these sizes.
    stamp.r2 = static_cast<float>(r) * static_cast<float>(r);
    stamp.r = static_cast<float>(r);
    stamp.cx = c.x;
    stamp.cy = c.y;
    if (Drawing) {
        stamp.capsule = true;
        stamp.ox = static_cast<float>(lastPos.x);
        stamp.oy = static_cast<float>(lastPos.y);
        stamp.dx = static_cast<float>(c.x - lastPos.x);
        stamp.dy = static_cast<float>(c.y - lastPos.y);
        stamp.len2 = stamp.dx * stamp.dx + stamp.dy * stamp.dy;
        stamp.rl = stamp.r * std::sqrt(stamp.len2);
    }
    const int oldX = lastPos.x, oldY = lastPos.y;
    lastPos = c;

    // Per row: the covered span once (its ends checked with the exact test;
    // the shape is convex, so everything between them is covered), then a
    // plain fill of the texture's pixels. The changed rectangle is the union of
    // the spans that held a visible pixel.
    // Within a rub the previous stamp ended with the whole disc at the old
    // point erased, so on each row only the capsule's span outside that disc
    // can hold a visible pixel: a rub's cost follows the finger's travel, not
    // the brush's area.
    const bool skipOldDisc = stamp.capsule && lastRadius == r;
    lastRadius = r;
    Box changed;
    // Rows are uploaded in bands, each as wide as its own changes.
    constexpr int BAND = 16;
    Box band;
    int bandStart = y0;
    const auto flushBand = [&] {
        if (band.Empty()) return;
        m_Texture->ApplyRect(band.x0, band.y0, band.x1 - band.x0, band.y1 - band.y0);
        changed.Add(band);
        band = {};
    };
    const auto erase = [&](Color32* row, int y, int a, int b) {
        if (a > b) return;
        // Outside the inner rows the inner range is empty.
        const bool innerRow = y >= marginY && y < height - marginY;
        const int ia = innerRow ? std::max(a, marginX) - a : 1,
                  ib = innerRow ? std::min(b, width - marginX - 1) - a : 0;
        int opaque = 0;
        if (!ClearSpan(row + a, b - a + 1, ia, ib, opaque)) return;  // it was erased already: nothing changed
        innerTransparent += opaque;
        band.AddSpan(a, b, y);
    };
    for (int y = y0; y < y1; ++y) {
        if (y - bandStart >= BAND) {
            flushBand();
            bandStart = y;
        }
        float lo = 0, hi = 0;
        if (!stamp.RoughSpan(y, lo, hi)) continue;
        // Walks from the estimate's pixels make the ends exact: usually one
        // test inside and one outside each end. A span of a pixel or two that
        // the estimate's rounding misses is looked for again a pixel wider.
        int a = 0, b = 0;
        const auto inward = [&](float widen) {
            a = std::max(x0, static_cast<int>(std::ceil(lo - widen)));
            b = std::min(x1 - 1, static_cast<int>(std::floor(hi + widen)));
            while (a <= b && !stamp.Covers(a, y)) ++a;
            while (b >= a && !stamp.Covers(b, y)) --b;
            return a <= b;
        };
        if (!inward(0.0f) && !inward(1.0f)) continue;
        while (a > x0 && stamp.Covers(a - 1, y)) --a;
        while (b + 1 < x1 && stamp.Covers(b + 1, y)) ++b;

        Color32* row = m_Colors.data() + static_cast<std::size_t>(y) * width;
        const int oy = y - oldY;
        // A stamp's box ends one pixel short of its discs' right and top
        // edges, so only the old disc's part inside [-r, r) around it is known erased.
        if (skipOldDisc && oy >= -r && oy < r) {
            // The old disc's span on this row, exactly (integer arithmetic).
            int half = static_cast<int>(std::sqrt(static_cast<double>(r * r - oy * oy)));
            while ((half + 1) * (half + 1) + oy * oy <= r * r) ++half;
            while (half > 0 && half * half + oy * oy > r * r) --half;
            const int da = oldX - half, db = std::min(oldX + half, oldX + r - 1);
            erase(row, y, a, std::min(b, da - 1));
            erase(row, y, std::max(a, db + 1), b);
        } else {
            erase(row, y, a, b);
        }
    }
    flushBand();
    if (changed.Empty()) return;
    changedSinceRestore.Add(changed);
}

void ObjectEraser::RestoreDefault() {
    if (!m_Texture || changedSinceRestore.Empty()) return;  // the picture is whole already
    const Box& box = changedSinceRestore;
    for (int y = box.y0; y < box.y1; ++y) {
        const auto start = static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * width + box.x0);
        std::copy(m_ColorDefault.begin() + start, m_ColorDefault.begin() + start + (box.x1 - box.x0),
                  m_Colors.begin() + start);
    }
    m_Texture->ApplyRect(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
    innerTransparent = defaultInnerTransparent;
    changedSinceRestore = {};
}

void ObjectEraser::RegisterType() {
    Engine::TypeRegistry::Register<ObjectEraser>("ObjectEraser")
        .Field("hintObject", &ObjectEraser::hintObject)
        .Field("_isAccept", &ObjectEraser::_isAccept)
        .Field("erSize", &ObjectEraser::erSize)
        .Method("showHint", &ObjectEraser::showHint);
}
