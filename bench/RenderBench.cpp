// Headless frame cost and texture upload cost.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/random/Random.h"
#include "engine/render/Display.h"
#include "engine/render/RenderModule.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture2D.h"

namespace {

using namespace Engine;

// Times drawing and texture uploads against a headless engine world. Each benchmark builds a fresh
// scene with a camera, does its set-up outside the timed loop and then repeats one piece of work:
// a world step for the sprite frame, or a partial or whole upload of one large texture. The upload
// benchmarks share a fixture that steps the world once before timing.
constexpr int SPRITES = 300;
constexpr int BIG = 1024;
constexpr int RECT = 130;

std::shared_ptr<Texture2D> Filled(int w, int h, Color32 c) {
    auto t = std::make_shared<Texture2D>(w, h);
    // The cast comes before the multiplication, so the pixel count is worked out in size_t and not
    // in int.
    std::vector<Color32> px(static_cast<std::size_t>(w) * h, c);
    t->SetPixels32(px);
    return t;
}

struct Scene {
    World world;
    Display display;
    Scene() {
        display.Create(true, "bench");
        // Every frame drawn: an unchanged one would be skipped, and this measures drawing.
        world.AddModule(std::make_unique<RenderModule>(display))->alwaysDraw = true;
        GameObject* cam = GameObject::Create("Main Camera");
        cam->tag = "MainCamera";
        cam->transform->SetPosition({0, 0, -10});
        cam->AddComponent<Camera>();
    }
};

void BM_FullFrame300Sprites(benchmark::State& state) {
    Scene scene;
    std::vector<std::shared_ptr<Sprite>> pictures;
    // Eight textures shared by all the sprites; red runs 0, 30 ... 210, which still fits a byte.
    for (int i = 0; i < 8; ++i)
        pictures.push_back(Sprite::Create(Filled(128, 128, Color32(static_cast<std::uint8_t>(30 * i), 90, 200, 220))));
    // A fixed seed gives the same layout on every run, so results can be compared.
    Random::InitState(7);
    for (int i = 0; i < SPRITES; ++i) {
        GameObject* go = GameObject::Create("s");
        go->transform->SetPosition({Random::Range(-3.4f, 3.4f), Random::Range(-6.2f, 6.2f), 0});
        // Turns 30 of the 300 sprites. Only those draw this extra random number, so changing the
        // condition also moves every later sprite.
        if (i % 10 == 0) go->transform->SetLocalRotation(Random::Range(0.0f, 30.0f));
        auto* sr = go->AddComponent<SpriteRenderer>();
        sr->sprite = pictures[static_cast<std::size_t>(i) % pictures.size()];
        // Five sorting orders, 0 to 4, with 60 sprites in each.
        sr->sortingOrder = i % 5;
    }
    for (auto _ : state) scene.world.Step();
    state.counters["sprites"] = SPRITES;
}
BENCHMARK(BM_FullFrame300Sprites)->Unit(benchmark::kMillisecond);

// A texture that has been drawn once, so uploads go to a live screen copy.
struct Uploads : Scene {
    // Scene is the base class, so the world and display exist before this texture is made.
    std::shared_ptr<Texture2D> texture = Filled(BIG, BIG, Color32(200, 10, 10, 255));
    Uploads() {
        GameObject* go = GameObject::Create("big");
        go->AddComponent<SpriteRenderer>()->sprite = Sprite::Create(texture);
        world.Step();
    }
};

void BM_ApplyRect130(benchmark::State& state) {
    Uploads u;
    for (auto _ : state) u.texture->ApplyRect(400, 400, RECT, RECT);
    // Items are pixels, 16,900 per upload. The iteration count stands first, which keeps the
    // product in 64 bits.
    state.SetItemsProcessed(state.iterations() * RECT * RECT);
}
BENCHMARK(BM_ApplyRect130)->Unit(benchmark::kMicrosecond);

void BM_ApplyWhole1024(benchmark::State& state) {
    Uploads u;
    for (auto _ : state) u.texture->Apply();
    state.SetItemsProcessed(state.iterations() * BIG * BIG);
}
BENCHMARK(BM_ApplyWhole1024)->Unit(benchmark::kMicrosecond);

// Both uploads timed side by side; "ratio" should sit near the area ratio 130²/1024² = 0.016.
void BM_RectToWholeRatio(benchmark::State& state) {
    Uploads u;
    using Clock = std::chrono::steady_clock;
    double rectSeconds = 0, wholeSeconds = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        // Twenty small uploads share one pair of clock reads; the sum below divides by 20 to get
        // the cost of one.
        for (int i = 0; i < 20; ++i) u.texture->ApplyRect(400, 400, RECT, RECT);
        auto t1 = Clock::now();
        u.texture->Apply();
        auto t2 = Clock::now();
        rectSeconds += std::chrono::duration<double>(t1 - t0).count() / 20.0;
        wholeSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    // Both sums cover the same number of iterations, so their quotient equals the ratio of the
    // mean times.
    state.counters["ratio"] = wholeSeconds > 0 ? rectSeconds / wholeSeconds : 0.0;
    state.counters["area_ratio"] = static_cast<double>(RECT * RECT) / (BIG * BIG);
}
BENCHMARK(BM_RectToWholeRatio)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
