#include "levels/erase/ObjectEraser.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "engine/core/ObjectInfo.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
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
#include "engine/tween/Tweens.h"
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
    restPosition = transform->LocalPosition();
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
        if (!_isAccept && rubbedSinceRestore) Wobble();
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

void ObjectEraser::Wobble() {
    rubbedSinceRestore = false;
    LevelHost* host = LevelHost::Instance();
    if (!host || !host->LevelInPlay()) return;
    host->PlaySoundWrong();
    // From the resting place every time, so wobbles one after another never drift.
    Engine::Tweens::Kill(transform);
    transform->SetLocalPosition(restPosition);
    const float step = WOBBLE_SECONDS / 4.0f;
    auto at = [this](float dx) { return Engine::Vector3{restPosition.x + dx, restPosition.y, restPosition.z}; };
    Engine::Tweens::NewSequence()
        .Append(Engine::Tweens::DoLocalMove(transform, at(WOBBLE_REACH), step))
        .Append(Engine::Tweens::DoLocalMove(transform, at(-WOBBLE_REACH), step))
        .Append(Engine::Tweens::DoLocalMove(transform, at(WOBBLE_REACH * 0.5f), step))
        .Append(Engine::Tweens::DoLocalMove(transform, restPosition, step))
        .SetLink(gameObject);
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

/// floor(n / d) and ceil(n / d) for d > 0, from a product with 1 / d made
/// exact (a truncation, not std::floor: that is a library call without SSE4.1).
long long FloorDiv(long long n, long long d, double inverse) {
    auto q = static_cast<long long>(static_cast<double>(n) * inverse);
    while (q * d > n) --q;
    while ((q + 1) * d <= n) ++q;
    return q;
}
long long CeilDiv(long long n, long long d, double inverse) { return -FloorDiv(-n, d, inverse); }
/// floor(v) and ceil(v) for |v| well inside the integer range, likewise without the library call.
long long FloorOf(double v) {
    const auto q = static_cast<long long>(v);
    return static_cast<double>(q) > v ? q - 1 : q;
}
long long CeilOf(double v) { return -FloorOf(-v); }

/// A stamp whose covered pixels on a row are found with integer arithmetic
/// except where the per-pixel rule's rounding matters. The rule clamps the
/// segment parameter t = dot / len2: where the integer dot is <= 0 (t = 0)
/// or >= len2 (t = 1) it is an exact integer disc test, and only the band
/// 0 < dot < len2 between the discs needs the rule's own float test at its
/// ends. Valid while every value the rule forms stays below 2^24 (see Fits).
struct ExactStamp {
    const Stamp& stamp;
    /// halfWidths[|dy|]: the widest h with h^2 + dy^2 <= r^2.
    const std::vector<int>& halfWidths;
    int r = 0, ox = 0, oy = 0, tx = 0, ty = 0;
    long long dx = 0, dy = 0, len2 = 0;
    double inverseDx = 0, inverseDy = 0;
    /// r |d|: the band's half width times |d|.
    double rl = 0;

    ExactStamp(const Stamp& s, const std::vector<int>& half, int radius, int fromX, int fromY)
        : stamp(s), halfWidths(half), r(radius), ox(fromX), oy(fromY), tx(s.cx), ty(s.cy) {
        if (!s.capsule) return;
        dx = tx - ox, dy = ty - oy, len2 = dx * dx + dy * dy;
        inverseDx = dx != 0 ? 1.0 / static_cast<double>(std::llabs(dx)) : 0.0;
        inverseDy = dy != 0 ? 1.0 / static_cast<double>(dy) : 0.0;
        rl = static_cast<double>(r) * std::sqrt(static_cast<double>(len2));
    }

    /// The rule's float values are exact integers (or, for squares, rounded
    /// only far beyond r^2): r^2 <= 2^22 and every dot product below 2^24.
    static bool Fits(int radius, long long dx, long long dy) {
        constexpr long long LIMIT = 1LL << 24;
        const long long ax = std::llabs(dx), ay = std::llabs(dy);
        return radius >= 0 && radius <= 2048 && ax < LIMIT && ay < LIMIT &&
               ax * ax + ay * ay + static_cast<long long>(radius) * (ax + ay) < LIMIT;
    }

    /// Row y's disc around (px, py), within [lo, hi].
    bool Disc(int px, int py, int y, long long& lo, long long& hi) const {
        const int ey = std::abs(y - py);
        if (ey > r) return false;
        const int h = halfWidths[static_cast<std::size_t>(ey)];
        lo = std::max(lo, static_cast<long long>(px) - h), hi = std::min(hi, static_cast<long long>(px) + h);
        return lo <= hi;
    }

    /// The covered pixels of row y within [xa, xb]: false when none.
    bool Span(int y, int xa, int xb, int& a, int& b) const {
        long long lo = LLONG_MAX, hi = LLONG_MIN;
        const auto join = [&](long long pa, long long pb) {
            if (pa <= pb) lo = std::min(lo, pa), hi = std::max(hi, pb);
        };
        if (!stamp.capsule) {
            long long pa = xa, pb = xb;
            if (Disc(tx, ty, y, pa, pb)) join(pa, pb);
        } else {
            // dot(x) = dx * x + base on this row; where it is <= 0 the rule's
            // t is 0, where it is >= len2 t is 1, between them is the band.
            const long long base = dy * (y - oy) - dx * ox;
            long long t0a = xa, t0b = xb, t1a = xa, t1b = xb, ba = xa, bb = xb;
            if (dx > 0) {
                const long long last0 = FloorDiv(-base, dx, inverseDx), first1 = CeilDiv(len2 - base, dx, inverseDx);
                t0b = std::min(t0b, last0), t1a = std::max(t1a, first1);
                ba = std::max(ba, last0 + 1), bb = std::min(bb, first1 - 1);
            } else if (dx < 0) {
                const long long first0 = CeilDiv(base, -dx, inverseDx), last1 = FloorDiv(base - len2, -dx, inverseDx);
                t0a = std::max(t0a, first0), t1b = std::min(t1b, last1);
                ba = std::max(ba, last1 + 1), bb = std::min(bb, first0 - 1);
            } else {
                // The same t all along the row.
                if (base > 0) t0a = LLONG_MAX;
                if (base < len2) t1a = LLONG_MAX;
                if (base <= 0 || base >= len2) ba = LLONG_MAX;
            }
            if (t0a <= t0b && Disc(ox, oy, y, t0a, t0b)) join(t0a, t0b);
            if (t1a <= t1b && Disc(tx, ty, y, t1a, t1b)) join(t1a, t1b);
            // The band matters only where it reaches past the discs' parts:
            // the span is filled between its ends anyway.
            int fa = 0, fb = 0;
            if (ba <= bb && !(lo <= ba && bb <= hi) && Band(y, ba, bb, fa, fb)) join(fa, fb);
        }
        if (lo > hi) return false;
        a = static_cast<int>(lo), b = static_cast<int>(hi);
        return true;
    }

    /// The band's covered pixels of row y within [ba, bb] by the rule's own
    /// test, walked from the exact-arithmetic estimate |cross| <= r |d|.
    bool Band(int y, long long ba, long long bb, int& a, int& b) const {
        double ea = static_cast<double>(ba), eb = static_cast<double>(bb);
        // cross(x) = dy * x + e on this row.
        const double e =
            -static_cast<double>(ox) * static_cast<double>(dy) - static_cast<double>(y - oy) * static_cast<double>(dx);
        if (dy != 0) {
            double p = (-rl - e) * inverseDy, q = (rl - e) * inverseDy;
            if (p > q) std::swap(p, q);
            ea = std::max(ea, p), eb = std::min(eb, q);
        } else if (std::fabs(e) > rl + 1.0) {
            return false;
        }
        // The estimate's ends, rounded inwards; the walks make them exact.
        const auto inward = [&](double widen) {
            a = static_cast<int>(CeilOf(std::max(static_cast<double>(ba), ea - widen)));
            b = static_cast<int>(FloorOf(std::min(static_cast<double>(bb), eb + widen)));
            while (a <= b && !stamp.Covers(a, y)) ++a;
            while (b >= a && !stamp.Covers(b, y)) --b;
            return a <= b;
        };
        if (!inward(0.0) && !inward(1.0)) return false;
        while (a > ba && stamp.Covers(a - 1, y)) --a;
        while (b < bb && stamp.Covers(b + 1, y)) ++b;
        return true;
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

/// The covered pixels of row y within [x0, x1) for stamps too large for
/// ExactStamp: a rough span in exact arithmetic whose ends are walked with
/// the rule's own test, usually one test inside and one outside each end.
bool WalkedSpan(const Stamp& stamp, int y, int x0, int x1, int& a, int& b) {
    float lo = 0, hi = 0;
    if (!stamp.RoughSpan(y, lo, hi)) return false;
    // A span of a pixel or two that the estimate's rounding misses is looked for again a pixel wider.
    const auto inward = [&](float widen) {
        a = std::max(x0, static_cast<int>(std::ceil(lo - widen)));
        b = std::min(x1 - 1, static_cast<int>(std::floor(hi + widen)));
        while (a <= b && !stamp.Covers(a, y)) ++a;
        while (b >= a && !stamp.Covers(b, y)) --b;
        return a <= b;
    };
    if (!inward(0.0f) && !inward(1.0f)) return false;
    while (a > x0 && stamp.Covers(a - 1, y)) --a;
    while (b + 1 < x1 && stamp.Covers(b + 1, y)) ++b;
    return true;
}

/// The widest h with h^2 + dy^2 <= r^2 (integer arithmetic).
int DiscHalfWidth(int r, int dy) {
    const long long r2 = static_cast<long long>(r) * r, dy2 = static_cast<long long>(dy) * dy;
    auto half = static_cast<long long>(std::sqrt(static_cast<double>(r2 - dy2)));
    while ((half + 1) * (half + 1) + dy2 <= r2) ++half;
    while (half > 0 && half * half + dy2 > r2) --half;
    return static_cast<int>(half);
}

}  // namespace

void ObjectEraser::UpdateTexture() {
    if (!m_Texture || !hit.collider) return;
    rubbedSinceRestore = true;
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

    // Per row: the covered span once, then one pass that reads, counts and
    // clears it. The shape is convex, so everything between a span's exact
    // ends is covered. The changed rectangle is the union of the spans that
    // held a visible pixel, and those spans alone go to the screen copy.
    // Within a rub the previous stamp ended with the whole disc at the old
    // point erased, so on each row only the capsule's span outside that disc
    // can hold a visible pixel: a rub's cost follows the finger's travel, not
    // the brush's area.
    const bool skipOldDisc = stamp.capsule && lastRadius == r;
    lastRadius = r;
    const bool exact = ExactStamp::Fits(r, c.x - oldX, c.y - oldY);
    if (exact && static_cast<int>(halfWidths.size()) != r + 1) {
        halfWidths.assign(static_cast<std::size_t>(r) + 1, 0);
        int h = r;
        for (int dy = 0; dy <= r; ++dy) {
            while (h * h + dy * dy > r * r) --h;
            halfWidths[static_cast<std::size_t>(dy)] = h;
        }
    }
    const ExactStamp shape(stamp, halfWidths, r, oldX, oldY);
    // First every row's span (arithmetic only), then one tight pass over the
    // pixels: the rows' memory accesses are independent and close together,
    // so their cache misses overlap instead of waiting on each row's sums.
    clearedSpans.clear();
    const auto add = [&](int y, int a, int b) {
        if (a <= b) clearedSpans.push_back({y, a, b + 1});
    };
    for (int y = y0; y < y1; ++y) {
        int a = 0, b = 0;
        if (exact ? !shape.Span(y, x0, x1 - 1, a, b) : !WalkedSpan(stamp, y, x0, x1, a, b)) continue;
        const int oy = y - oldY;
        // A stamp's box ends one pixel short of its discs' right and top
        // edges, so only the old disc's part inside [-r, r) around it is known erased.
        if (skipOldDisc && oy >= -r && oy < r) {
            const int half = exact ? halfWidths[static_cast<std::size_t>(std::abs(oy))] : DiscHalfWidth(r, oy);
            const int da = oldX - half, db = std::min(oldX + half, oldX + r - 1);
            add(y, a, std::min(b, da - 1));
            add(y, std::max(a, db + 1), b);
        } else {
            add(y, a, b);
        }
    }
    // Spans that were erased already change nothing: they are dropped, and
    // the rest go to the screen copy.
    Box changed;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < clearedSpans.size(); ++i) {
        const Engine::Texture2D::RowSpan span = clearedSpans[i];
        const int y = span.y, a = span.x0, b = span.x1 - 1;
        // Outside the inner rows the inner range is empty.
        const bool innerRow = y >= marginY && y < height - marginY;
        const int ia = innerRow ? std::max(a, marginX) - a : 1,
                  ib = innerRow ? std::min(b, width - marginX - 1) - a : 0;
        int opaque = 0;
        if (!ClearSpan(m_Colors.data() + static_cast<std::size_t>(y) * width + a, b - a + 1, ia, ib, opaque)) continue;
        innerTransparent += opaque;
        changed.AddSpan(a, b, y);
        clearedSpans[kept++] = span;
    }
    clearedSpans.resize(kept);
    if (changed.Empty()) return;
    m_Texture->ApplyClearedSpans(clearedSpans);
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
