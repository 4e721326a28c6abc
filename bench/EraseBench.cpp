// Erasing a 1024 x 1024 piece: a 200-stamp rub and the done test, ours next
// to a direct version of the described algorithm (the whole array written
// and uploaded, and a new sprite made, at every stamp; every inner pixel
// read at every done test). Both must end with the same pixels and give the
// same done answer after every stamp. Targets: stamps 20x, done tests 500x.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/math/Mathf.h"
#include "engine/math/Rect.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/render/Display.h"
#include "engine/render/RenderModule.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture2D.h"
#include "levels/erase/Eraser.h"
#include "levels/erase/ObjectEraser.h"

namespace {

using namespace Engine;
using Clock = std::chrono::steady_clock;

constexpr int SIZE = 1024;
constexpr int STAMPS = 200;
constexpr int ROWS = 8;
constexpr int STAMPS_PER_ROW = STAMPS / ROWS;
constexpr double STAMP_TARGET = 20.0;
constexpr double DONE_TARGET = 500.0;

/// The source picture: opaque, with a transparent disc that counts from the start.
std::shared_ptr<Texture2D> Source() {
    auto t = std::make_shared<Texture2D>(SIZE, SIZE);
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) {
            const int dx = x - 700, dy = y - 300;
            const bool hole = dx * dx + dy * dy < 120 * 120;
            t->SetPixel32(x, y,
                          hole ? Color32(0, 0, 0, 0)
                               : Color32(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 90, 255));
        }
    return t;
}

/// The described algorithm, step by step, with colours as four floats.
struct DirectPiece {
    struct Pixel {
        int x = 0, y = 0;
    };
    std::shared_ptr<Texture2D> texture;
    SpriteRenderer* renderer = nullptr;
    std::vector<Color> colors;
    Pixel lastPos;
    bool drawing = false;
    int radius = ObjectEraser::BRUSH_RADIUS;

    void Stamp(Vector2 hit, Rect b) {
        const int w = texture->Width(), h = texture->Height();
        const Pixel c{static_cast<int>((hit.x - b.x) * (static_cast<float>(w) / b.width)),
                      static_cast<int>((hit.y - b.y) * (static_cast<float>(h) / b.height))};
        if (!drawing) lastPos = c;
        const int r = radius;
        const int x0 = Mathf::Clamp(std::min(c.x, lastPos.x) - r, 0, w);
        const int x1 = Mathf::Clamp(std::max(c.x, lastPos.x) + r, 0, w);
        const int y0 = Mathf::Clamp(std::min(c.y, lastPos.y) - r, 0, h);
        const int y1 = Mathf::Clamp(std::max(c.y, lastPos.y) + r, 0, h);
        const Vector2 from(static_cast<float>(lastPos.x), static_cast<float>(lastPos.y));
        const Vector2 to(static_cast<float>(c.x), static_cast<float>(c.y));
        const Vector2 d = to - from;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const Vector2 p(static_cast<float>(x), static_cast<float>(y));
                Vector2 q = to;
                if (drawing) {
                    // A zero d gives NaN here, and NaN writes nothing.
                    const float t = Mathf::Clamp01(((p.x - from.x) * d.x + (p.y - from.y) * d.y) / d.SqrMagnitude());
                    q = from + d * t;
                }
                if ((p - q).SqrMagnitude() <= static_cast<float>(r * r))
                    colors[static_cast<std::size_t>(y) * w + x] = Color(0, 0, 0, 0);
            }
        lastPos = c;
        texture->SetPixels(colors);
        texture->Apply();
        renderer->sprite = Sprite::Create(texture, renderer->sprite->rect, {0.5f, 0.5f}, 100.0f);
        drawing = true;
    }

    bool Checkdone() const {
        const int w = texture->Width(), h = texture->Height();
        const int mx = static_cast<int>(static_cast<float>(w) * 0.1f);
        const int my = static_cast<int>(static_cast<float>(h) * 0.1f);
        int count = 0;
        for (int x = mx; x < w - mx; ++x)
            for (int y = my; y < h - my; ++y)
                if (texture->GetPixel(x, y).a < 1.0f) ++count;
        const float ratio = static_cast<float>(count) / static_cast<float>((w - 2 * mx) * (h - 2 * my));
        return static_cast<double>(ratio) >= 0.9;
    }
};

/// A headless window so that uploads go to live screen copies.
struct Scene {
    World world;
    Display display;
    Scene() {
        display.Create(true, "erase bench");
        world.AddModule(std::make_unique<RenderModule>(display));
        GameObject* cam = GameObject::Create("Main Camera");
        cam->tag = "MainCamera";
        cam->transform->SetPosition({0, 0, -10});
        cam->AddComponent<Camera>();
        GameObject::Create("eraser")->AddComponent<Eraser>();
        world.Step();
    }
};

struct Pieces {
    ObjectEraser* ours = nullptr;
    BoxCollider2D* collider = nullptr;
    DirectPiece direct;
    std::vector<GameObject*> objects;

    explicit Pieces(World& world, const std::shared_ptr<Texture2D>& source) {
        GameObject* a = GameObject::Create("ours");
        a->AddComponent<SpriteRenderer>()->sprite = Sprite::Create(source);
        collider = a->AddComponent<BoxCollider2D>();
        collider->size = {SIZE / 100.0f, SIZE / 100.0f};
        ours = a->AddComponent<ObjectEraser>();
        ours->_isAccept = true;

        GameObject* b = GameObject::Create("direct");
        direct.texture = std::make_shared<Texture2D>(SIZE, SIZE);
        direct.colors = source->GetPixels();
        direct.texture->SetPixels(direct.colors);
        direct.texture->Apply();
        direct.renderer = b->AddComponent<SpriteRenderer>();
        direct.renderer->sprite = Sprite::Create(direct.texture);
        objects = {a, b};
        world.Step();  // set-up, and a first draw of both textures
    }
    ~Pieces() {
        for (GameObject* go : objects) GameObject::Destroy(go);
        World::Current().Step();
    }
};

/// The rub: rows of stamps across the piece; every other row starts a new rub.
struct RubPoint {
    Vector2 point;
    bool newRub;
};
std::vector<RubPoint> Path(Rect bounds) {
    std::vector<RubPoint> path;
    for (int row = 0; row < ROWS; ++row) {
        const float y = bounds.y + bounds.height * (row + 0.5f) / ROWS;
        for (int i = 0; i < STAMPS_PER_ROW; ++i) {
            float f = (i + 0.5f) / STAMPS_PER_ROW;
            if (row % 2) f = 1.0f - f;
            path.push_back({{bounds.x + bounds.width * f, y}, i == 0 && row % 4 == 0});
        }
    }
    path[STAMPS / 2 + 3].point = path[STAMPS / 2 + 2].point;  // a held finger that does not move
    return path;
}

void OurStamp(ObjectEraser* piece, BoxCollider2D* collider, const RubPoint& p) {
    if (p.newRub) piece->Drawing = false;
    piece->hit = {p.point, collider};
    piece->UpdateTexture();
    piece->Drawing = true;
}

void BM_EraseRub1024(benchmark::State& state) {
    Scene scene;
    const std::shared_ptr<Texture2D> source = Source();
    bool identical = true;
    int doneFlips = 0;
    double oursStamp = 0, directStamp = 0, oursDone = 0, directDone = 0;
    double uploadedPerStamp = 0, boxPerStamp = 0;

    for (auto _ : state) {
        Pieces pieces(scene.world, source);
        const Rect bounds = pieces.collider->Bounds();
        const std::vector<RubPoint> path = Path(bounds);

        // Same rub on both, answers compared after every stamp (not timed).
        bool lastDone = false;
        for (const RubPoint& p : path) {
            OurStamp(pieces.ours, pieces.collider, p);
            if (p.newRub) pieces.direct.drawing = false;
            pieces.direct.Stamp(p.point, bounds);
            const bool done = pieces.ours->Checkdone();
            identical = identical && done == pieces.direct.Checkdone();
            doneFlips += done != lastDone;
            lastDone = done;
        }
        identical = identical && pieces.ours->m_Texture->GetPixels32() == pieces.direct.texture->GetPixels32();

        // Timed: the same rub again on fresh pieces.
        Pieces timed(scene.world, source);
        const std::uint64_t uploadedBefore = timed.ours->m_Texture->UploadedPixels();
        auto t0 = Clock::now();
        for (const RubPoint& p : path) OurStamp(timed.ours, timed.collider, p);
        auto t1 = Clock::now();
        for (const RubPoint& p : path) {
            if (p.newRub) timed.direct.drawing = false;
            timed.direct.Stamp(p.point, bounds);
        }
        auto t2 = Clock::now();
        oursStamp += std::chrono::duration<double>(t1 - t0).count() / STAMPS;
        directStamp += std::chrono::duration<double>(t2 - t1).count() / STAMPS;
        uploadedPerStamp += static_cast<double>(timed.ours->m_Texture->UploadedPixels() - uploadedBefore) / STAMPS;
        boxPerStamp += static_cast<double>(timed.direct.texture->UploadedPixels()) / (STAMPS + 1);

        // Done tests on a half-rubbed piece.
        Pieces half(scene.world, source);
        for (int i = 0; i < STAMPS / 2; ++i) OurStamp(half.ours, half.collider, path[static_cast<std::size_t>(i)]);
        constexpr int OUR_CALLS = 200000, DIRECT_CALLS = 20;
        bool sink = false;
        t0 = Clock::now();
        for (int i = 0; i < OUR_CALLS; ++i) {
            sink ^= half.ours->Checkdone();
            benchmark::DoNotOptimize(sink);
            benchmark::ClobberMemory();
        }
        t1 = Clock::now();
        for (int i = 0; i < DIRECT_CALLS; ++i) {
            sink ^= timed.direct.Checkdone();
            benchmark::DoNotOptimize(sink);
        }
        t2 = Clock::now();
        oursDone += std::chrono::duration<double>(t1 - t0).count() / OUR_CALLS;
        directDone += std::chrono::duration<double>(t2 - t1).count() / DIRECT_CALLS;
    }

    const auto n = static_cast<double>(state.iterations());
    const double stampRatio = directStamp / oursStamp;
    const double doneRatio = directDone / oursDone;
    state.counters["ours_us_per_stamp"] = oursStamp / n * 1e6;
    state.counters["direct_us_per_stamp"] = directStamp / n * 1e6;
    state.counters["stamp_ratio"] = stampRatio;
    state.counters["ours_ns_per_done"] = oursDone / n * 1e9;
    state.counters["direct_us_per_done"] = directDone / n * 1e6;
    state.counters["done_ratio"] = doneRatio;
    state.counters["ours_uploaded_px_per_stamp"] = uploadedPerStamp / n;
    state.counters["direct_uploaded_px_per_stamp"] = boxPerStamp / n;
    state.counters["identical"] = identical ? 1 : 0;
    state.counters["done_flips"] = static_cast<double>(doneFlips) / n;
    const bool met = stampRatio >= STAMP_TARGET && doneRatio >= DONE_TARGET;
    state.counters["targets_met"] = met ? 1 : 0;
    std::printf("erase: stamp %.1fx (target %.0fx), done test %.0fx (target %.0fx), pixels and answers %s\n",
                stampRatio, STAMP_TARGET, doneRatio, DONE_TARGET, identical ? "identical" : "DIFFER");
    if (!identical) state.SkipWithError("our erasing and the direct version differ");
}
BENCHMARK(BM_EraseRub1024)->Iterations(3)->Unit(benchmark::kMillisecond);

// A stamp's cost next to a memcpy of the bytes its box touches, at the game's
// brush radius (65 px) and at four times it (260 px), on an opaque piece of
// 2080 x 2080 at scale 1 (a texture pixel is a frame pixel). Three cases:
//  - first: a rub's first stamp, a disc on untouched art. Its work is its
//    area, so 260 px costs about (260/65)^2 = 16x the pixels of 65 px by
//    nature; its growth is reported, and no growth target applies to it.
//  - stroke: a rub moving STROKE_STEP px per stamp whatever the brush, as a
//    finger does. The growth target (260 px at most 3x 65 px) applies here.
//    Each stamp adds a band 2r tall and STROKE_STEP long, so its new pixels
//    grow 4x with the brush: a cost that follows the pixels it changes, and
//    not its box's area (about 15x), is about 4x, and is reported as measured.
//  - halfRadius: a rub moving half the brush radius per stamp (the step
//    grows with the brush, so the new pixels per stamp grow 16x as well);
//    kept for comparison with earlier figures, no growth target.
// Every case's stamps are at most MEMCPY_TARGET times a memcpy of their box.
// Times are this thread's CPU time. The memcpy runs once untimed before it is
// timed, as the stamps run on pixels their set-up has just written, and the
// page faults of every timed part are counted (none is expected: a fault
// would time the kernel, not the copy). Per case the benchmark also reports the
// new pixels' growth and the pixels uploaded per new pixel. Untimed, each
// case's pixels and count of transparent inner pixels are compared with the
// per-pixel rule applied to the same stamps.
constexpr double MEMCPY_TARGET = 5.0;
constexpr double GROWTH_TARGET = 3.0;
constexpr int BIG = 2080;
/// A brisk rub: the frame's width (720 px) a second, at 60 frames a second.
constexpr int STROKE_STEP = 12;

/// This thread's CPU seconds: on a loaded machine, wall time mostly measures
/// the wait for a core, and the stamps and the memcpy are timed alike.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

/// This thread's minor page faults so far.
long MinorFaults() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_minflt;
}

struct CaseCost {
    double us = 0;         // per stamp
    double memcpyUs = 0;   // a memcpy of one stamp's box
    long faults = 0;       // page faults while the stamps or the memcpy were timed
    double newPixels = 0;  // pixels erased per stamp
    double uploaded = 0;   // pixels sent to the screen copy per stamp
    bool identical = true;
};
struct StampCost {
    CaseCost first, stroke, halfRadius;
};

/// Copying the box's rows out of a picture of the piece's size into another,
/// at the places the stamps were made (boxes `stepX` apart along rows that
/// are `stepY` apart): the bytes a stamp's box touches. The second of two
/// passes is timed; `faults` gets its page faults.
double MemcpyUs(int boxW, int boxH, int stepX, int stepY, long& faults) {
    static std::vector<Color32> from(static_cast<std::size_t>(BIG) * BIG, Color32(1, 2, 3, 4)),
        to(static_cast<std::size_t>(BIG) * BIG);
    const auto pass = [&] {
        int n = 0;
        for (int y0 = 0; y0 + boxH <= BIG; y0 += stepY)
            for (int x0 = 0; x0 + boxW <= BIG; x0 += stepX, ++n)
                for (int y = y0; y < y0 + boxH; ++y) {
                    const std::size_t at = static_cast<std::size_t>(y) * BIG + static_cast<std::size_t>(x0);
                    std::memcpy(to.data() + at, from.data() + at, static_cast<std::size_t>(boxW) * sizeof(Color32));
                }
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        return n;
    };
    pass();
    const long faultsBefore = MinorFaults();
    const double t0 = CpuSeconds();
    const int n = pass();
    const double seconds = CpuSeconds() - t0;
    faults += MinorFaults() - faultsBefore;
    return seconds / n * 1e6;
}

/// The per-pixel rule over the stamp's whole box (as the test's direct form):
/// a disc on a rub's first stamp, else the capsule from the previous point.
void DirectRule(std::vector<Color32>& px, ObjectEraser::PixelPoint from, ObjectEraser::PixelPoint to, bool first,
                int r) {
    const int x0 = std::clamp(std::min(to.x, from.x) - r, 0, BIG), x1 = std::clamp(std::max(to.x, from.x) + r, 0, BIG);
    const int y0 = std::clamp(std::min(to.y, from.y) - r, 0, BIG), y1 = std::clamp(std::max(to.y, from.y) + r, 0, BIG);
    const float r2 = static_cast<float>(r * r);
    const float ox = static_cast<float>(from.x), oy = static_cast<float>(from.y);
    const float dx = static_cast<float>(to.x - from.x), dy = static_cast<float>(to.y - from.y);
    if (!first && dx == 0.0f && dy == 0.0f) return;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            float ex = fx - static_cast<float>(to.x), ey = fy - static_cast<float>(to.y);
            if (!first) {
                const float t = std::clamp(((fx - ox) * dx + (fy - oy) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
                ex = fx - (ox + t * dx), ey = fy - (oy + t * dy);
            }
            if (ex * ex + ey * ey <= r2) px[static_cast<std::size_t>(y) * BIG + x] = ObjectEraser::zeroAlpha;
        }
}

/// One stamp as the game makes it, with its pixel centre kept for the check.
struct Made {
    ObjectEraser::PixelPoint from, to;
    bool first;
};
/// Room for n stamps with its pages already written, so that filling it
/// times no page faults.
std::vector<Made> MadeList(std::size_t n) {
    std::vector<Made> made(n);
    made.clear();
    return made;
}
Made Stamped(ObjectEraser* piece, BoxCollider2D* collider, const RubPoint& p) {
    const ObjectEraser::PixelPoint from = piece->lastPos;
    OurStamp(piece, collider, p);
    return {from, piece->lastPos, p.newRub};
}

/// The made stamps by the rule on the source picture, against the piece.
bool SameAsRule(const ObjectEraser* piece, const std::vector<Color32>& source, const std::vector<Made>& made,
                int radius) {
    std::vector<Color32> expected = source;
    for (const Made& m : made) DirectRule(expected, m.first ? m.to : m.from, m.to, m.first, radius);
    const int margin = static_cast<int>(static_cast<float>(BIG) * ObjectEraser::BORDER_FRACTION);
    int inner = 0;
    for (int y = margin; y < BIG - margin; ++y)
        for (int x = margin; x < BIG - margin; ++x) inner += expected[static_cast<std::size_t>(y) * BIG + x].a < 255;
    return piece->m_Texture->GetPixels32() == expected && piece->TransparentInnerCount() == inner;
}

int ErasedPixels(const ObjectEraser* piece) {
    return static_cast<int>(std::count(piece->m_Colors.begin(), piece->m_Colors.end(), ObjectEraser::zeroAlpha));
}

StampCost MeasureStamps(Scene& scene, const std::shared_ptr<Texture2D>& opaque, int radius) {
    StampCost cost;
    const auto fresh = [&] {
        GameObject* go = GameObject::Create("stamped");
        go->AddComponent<SpriteRenderer>()->sprite = Sprite::Create(opaque);
        auto* collider = go->AddComponent<BoxCollider2D>();
        collider->size = {BIG / 100.0f, BIG / 100.0f};
        auto* piece = go->AddComponent<ObjectEraser>();
        piece->_isAccept = true;
        scene.world.Step();  // set-up, and a first draw: the screen copy exists
        piece->erSize = radius;
        return std::tuple{go, collider, piece};
    };
    // Pixel (x, y) of the piece as a world point.
    const auto at = [](BoxCollider2D* c, int x, int y) {
        const Rect b = c->Bounds();
        return Vector2{b.x + (static_cast<float>(x) + 0.5f) * b.width / BIG,
                       b.y + (static_cast<float>(y) + 0.5f) * b.height / BIG};
    };

    // Discs on a grid that never overlaps.
    {
        auto [go, collider, piece] = fresh();
        const int cell = 2 * radius + 2, per = BIG / cell;
        std::vector<Made> made = MadeList(static_cast<std::size_t>(per) * per);
        const std::uint64_t sent = piece->m_Texture->UploadedPixels();
        const long faults = MinorFaults();
        const double t0 = CpuSeconds();
        for (int j = 0; j < per; ++j)
            for (int i = 0; i < per; ++i)
                made.push_back(
                    Stamped(piece, collider, {at(collider, radius + 1 + i * cell, radius + 1 + j * cell), true}));
        cost.first.us = (CpuSeconds() - t0) / static_cast<double>(made.size()) * 1e6;
        cost.first.faults += MinorFaults() - faults;
        cost.first.newPixels = static_cast<double>(ErasedPixels(piece)) / static_cast<double>(made.size());
        cost.first.uploaded =
            static_cast<double>(piece->m_Texture->UploadedPixels() - sent) / static_cast<double>(made.size());
        cost.first.identical = SameAsRule(piece, opaque->GetPixels32(), made, radius);
        GameObject::Destroy(go);
        scene.world.Step();
    }
    // Rubs along fresh rows, `step` pixels per stamp; each row starts with an untimed disc.
    const auto rub = [&](int step, CaseCost& out) {
        auto [go, collider, piece] = fresh();
        const int rowGap = 2 * radius + 2;
        std::vector<Made> made =
            MadeList(static_cast<std::size_t>(BIG / rowGap + 1) * static_cast<std::size_t>(BIG / step + 2));
        int timed = 0, erased = 0;
        std::uint64_t sent = 0;
        double seconds = 0;
        for (int y = radius + 1; y + radius < BIG; y += rowGap) {
            made.push_back(Stamped(piece, collider, {at(collider, radius + 1, y), true}));
            const int before = ErasedPixels(piece);
            const std::size_t rowStart = made.size();
            const std::uint64_t sentBefore = piece->m_Texture->UploadedPixels();
            const long faults = MinorFaults();
            const double t0 = CpuSeconds();
            for (int x = radius + 1 + step; x + radius < BIG; x += step)
                made.push_back(Stamped(piece, collider, {at(collider, x, y), false}));
            seconds += (CpuSeconds() - t0);
            out.faults += MinorFaults() - faults;
            sent += piece->m_Texture->UploadedPixels() - sentBefore;
            timed += static_cast<int>(made.size() - rowStart);
            erased += ErasedPixels(piece) - before;
        }
        out.us = seconds / timed * 1e6;
        out.newPixels = static_cast<double>(erased) / timed;
        out.uploaded = static_cast<double>(sent) / timed;
        out.identical = SameAsRule(piece, opaque->GetPixels32(), made, radius);
        GameObject::Destroy(go);
        scene.world.Step();
    };
    rub(STROKE_STEP, cost.stroke);
    rub(radius / 2, cost.halfRadius);

    cost.first.memcpyUs = MemcpyUs(2 * radius, 2 * radius, 2 * radius + 2, 2 * radius + 2, cost.first.faults);
    cost.stroke.memcpyUs =
        MemcpyUs(2 * radius + STROKE_STEP, 2 * radius, STROKE_STEP, 2 * radius + 2, cost.stroke.faults);
    cost.halfRadius.memcpyUs =
        MemcpyUs(2 * radius + radius / 2, 2 * radius, radius / 2, 2 * radius + 2, cost.halfRadius.faults);
    return cost;
}

void BM_StampAgainstMemcpy(benchmark::State& state) {
    Scene scene;
    auto opaque = std::make_shared<Texture2D>(BIG, BIG);
    std::vector<Color32> px(static_cast<std::size_t>(BIG) * BIG, Color32(200, 120, 40, 255));
    opaque->SetPixels32(px);
    StampCost small, large;
    for (auto _ : state) {
        small = MeasureStamps(scene, opaque, ObjectEraser::BRUSH_RADIUS);
        large = MeasureStamps(scene, opaque, 4 * ObjectEraser::BRUSH_RADIUS);
    }
    struct Row {
        const char* name;
        const CaseCost& at65;
        const CaseCost& at260;
    };
    const Row rows[] = {{"first", small.first, large.first},
                        {"stroke", small.stroke, large.stroke},
                        {"halfRadius", small.halfRadius, large.halfRadius}};
    double worst = 0;
    bool identical = true;
    long faults = 0;
    for (const Row& row : rows) {
        const std::string n = row.name;
        state.counters[n + "65_us"] = row.at65.us;
        state.counters[n + "260_us"] = row.at260.us;
        state.counters[n + "65_memcpy_x"] = row.at65.us / row.at65.memcpyUs;
        state.counters[n + "260_memcpy_x"] = row.at260.us / row.at260.memcpyUs;
        state.counters[n + "_growth"] = row.at260.us / row.at65.us;
        state.counters[n + "_new_px_growth"] = row.at260.newPixels / row.at65.newPixels;
        state.counters[n + "65_sent_per_new_px"] = row.at65.uploaded / row.at65.newPixels;
        state.counters[n + "260_sent_per_new_px"] = row.at260.uploaded / row.at260.newPixels;
        state.counters[n + "65_faults"] = static_cast<double>(row.at65.faults);
        state.counters[n + "260_faults"] = static_cast<double>(row.at260.faults);
        worst = std::max({worst, row.at65.us / row.at65.memcpyUs, row.at260.us / row.at260.memcpyUs});
        identical = identical && row.at65.identical && row.at260.identical;
        faults += row.at65.faults + row.at260.faults;
        std::printf(
            "erase stamp, %-10s: 65 px %7.1f us (%4.2fx memcpy, %6.0f new px), 260 px %7.1f us (%4.2fx memcpy, "
            "%6.0f new px); 260/65: cost %5.2fx, new pixels %5.2fx\n",
            row.name, row.at65.us, row.at65.us / row.at65.memcpyUs, row.at65.newPixels, row.at260.us,
            row.at260.us / row.at260.memcpyUs, row.at260.newPixels, row.at260.us / row.at65.us,
            row.at260.newPixels / row.at65.newPixels);
    }
    const double growth = large.stroke.us / small.stroke.us;
    state.counters["worst_memcpy_x"] = worst;
    state.counters["identical"] = identical ? 1 : 0;
    state.counters["timed_page_faults"] = static_cast<double>(faults);
    state.counters["targets_met"] = worst <= MEMCPY_TARGET && growth <= GROWTH_TARGET ? 1 : 0;
    std::printf(
        "erase stamp: worst %.2fx memcpy (target %.0fx), stroke 260/65 %.2fx (target %.0fx), pixels and counts %s, "
        "%ld page faults while timed\n",
        worst, MEMCPY_TARGET, growth, GROWTH_TARGET, identical ? "identical" : "DIFFER", faults);
    if (!identical) state.SkipWithError("stamps differ from the per-pixel rule");
}
BENCHMARK(BM_StampAgainstMemcpy)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
