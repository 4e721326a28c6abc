// Erasing a 1024 x 1024 piece: a 200-stamp rub and the done test, ours next
// to a direct version of the described algorithm (the whole array written
// and uploaded, and a new sprite made, at every stamp; every inner pixel
// read at every done test). Both must end with the same pixels and give the
// same done answer after every stamp. Targets: stamps 20x, done tests 500x.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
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
        identical = identical && pieces.ours->m_Texture->GetPixels32() == pieces.direct.texture->GetPixels32() &&
                    pieces.ours->m_Colors == pieces.direct.texture->GetPixels32();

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
// brush (65 px) and at four times it: discs on fresh parts of an opaque
// piece, and a rub moving half a radius per stamp across fresh rows.
// Targets: at most 5x the memcpy; 260 px at most 3x the cost at 65 px.
constexpr double MEMCPY_TARGET = 5.0;
constexpr double GROWTH_TARGET = 3.0;
constexpr int BIG = 2080;

struct StampCost {
    double discUs = 0, rubUs = 0, discMemcpyUs = 0, rubMemcpyUs = 0;
};

/// Copying the box's rows out of a picture of the piece's size into another,
/// at the places the stamps were made: the bytes a stamp's box touches.
double MemcpyUs(int boxW, int boxH, int cell) {
    static std::vector<Color32> from(static_cast<std::size_t>(BIG) * BIG, Color32(1, 2, 3, 4)),
        to(static_cast<std::size_t>(BIG) * BIG);
    int n = 0;
    auto t0 = Clock::now();
    for (int y0 = 0; y0 + boxH <= BIG; y0 += cell)
        for (int x0 = 0; x0 + boxW <= BIG; x0 += cell, ++n)
            for (int y = y0; y < y0 + boxH; ++y) {
                const std::size_t at = static_cast<std::size_t>(y) * BIG + static_cast<std::size_t>(x0);
                std::memcpy(to.data() + at, from.data() + at, static_cast<std::size_t>(boxW) * sizeof(Color32));
            }
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(Clock::now() - t0).count() / n * 1e6;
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
        scene.world.Step();
        piece->erSize = radius;
        return std::pair{go, piece};
    };
    // Pixel (x, y) of the piece as a world point.
    const auto at = [](BoxCollider2D* c, float x, float y) {
        const Rect b = c->Bounds();
        return Vector2{b.x + (x + 0.5f) * b.width / BIG, b.y + (y + 0.5f) * b.height / BIG};
    };

    // Discs on a grid that never overlaps.
    {
        auto [go, piece] = fresh();
        auto* collider = go->GetComponent<BoxCollider2D>();
        const int cell = 2 * radius + 2, per = BIG / cell;
        int n = 0;
        auto t0 = Clock::now();
        for (int j = 0; j < per; ++j)
            for (int i = 0; i < per; ++i, ++n)
                OurStamp(piece, collider, {at(collider, radius + 1.0f + i * cell, radius + 1.0f + j * cell), true});
        cost.discUs = std::chrono::duration<double>(Clock::now() - t0).count() / n * 1e6;
        GameObject::Destroy(go);
        scene.world.Step();
    }
    // Rubs across fresh rows, half a radius per stamp.
    {
        auto [go, piece] = fresh();
        auto* collider = go->GetComponent<BoxCollider2D>();
        const int step = radius / 2, rowGap = 2 * radius + 2;
        int n = 0;
        double seconds = 0;
        for (int y = radius + 1; y + radius < BIG; y += rowGap) {
            OurStamp(piece, collider, {at(collider, static_cast<float>(radius + 1), static_cast<float>(y)), true});
            auto t0 = Clock::now();
            for (int x = radius + 1 + step; x + radius < BIG; x += step, ++n)
                OurStamp(piece, collider, {at(collider, static_cast<float>(x), static_cast<float>(y)), false});
            seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        }
        cost.rubUs = seconds / n * 1e6;
        GameObject::Destroy(go);
        scene.world.Step();
    }
    cost.discMemcpyUs = MemcpyUs(2 * radius, 2 * radius, 2 * radius + 2);
    cost.rubMemcpyUs = MemcpyUs(2 * radius + radius / 2, 2 * radius, radius / 2);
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
    const double worst = std::max({small.discUs / small.discMemcpyUs, small.rubUs / small.rubMemcpyUs,
                                   large.discUs / large.discMemcpyUs, large.rubUs / large.rubMemcpyUs});
    const double growth = std::max(large.discUs / small.discUs, large.rubUs / small.rubUs);
    state.counters["disc65_us"] = small.discUs;
    state.counters["disc260_us"] = large.discUs;
    state.counters["rub65_us"] = small.rubUs;
    state.counters["rub260_us"] = large.rubUs;
    state.counters["disc65_memcpy_x"] = small.discUs / small.discMemcpyUs;
    state.counters["rub65_memcpy_x"] = small.rubUs / small.rubMemcpyUs;
    state.counters["disc260_memcpy_x"] = large.discUs / large.discMemcpyUs;
    state.counters["rub260_memcpy_x"] = large.rubUs / large.rubMemcpyUs;
    state.counters["growth_260_over_65"] = growth;
    state.counters["targets_met"] = worst <= MEMCPY_TARGET && growth <= GROWTH_TARGET ? 1 : 0;
    std::printf(
        "erase stamp: 65 px disc %.1f us (%.2fx memcpy), rub %.1f us (%.2fx); 260 px disc %.1f us (%.2fx), "
        "rub %.1f us (%.2fx); worst %.2fx (target %.0fx), 260/65 %.2fx (target %.0fx)\n",
        small.discUs, small.discUs / small.discMemcpyUs, small.rubUs, small.rubUs / small.rubMemcpyUs, large.discUs,
        large.discUs / large.discMemcpyUs, large.rubUs, large.rubUs / large.rubMemcpyUs, worst, MEMCPY_TARGET, growth,
        GROWTH_TARGET);
}
BENCHMARK(BM_StampAgainstMemcpy)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
