// One physics step of a draw level at its busiest: 50 points (circle
// triggers) and a 500-point stroke (edge collider) crossing them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/EdgeCollider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/PhysicsModule.h"

using namespace Engine;

namespace {

constexpr int POINT_COUNT = 50;
constexpr int STROKE_POINTS = 500;
constexpr float STEP = 1.0f / 60.0f;

/// A serpentine over the points' area, 0.12 units between samples (the draw
/// tool adds a sample every 0.1 units or more).
std::vector<Vector2> Serpentine(int count, float shift) {
    std::vector<Vector2> out;
    float x = -5.0f, y = -2.5f + shift, dir = 1.0f;
    for (int i = 0; i < count; ++i) {
        out.push_back({x, y + 0.05f * std::sin(static_cast<float>(i))});
        x += 0.12f * dir;
        if (x > 5.0f || x < -5.0f) {
            dir = -dir;
            x += 0.12f * dir;
            y += 0.9f;
        }
    }
    return out;
}

struct DrawLevel {
    World world;
    PhysicsModule* physics = world.AddModule(std::make_unique<PhysicsModule>());
    EdgeCollider2D* stroke = nullptr;

    DrawLevel() {
        for (int i = 0; i < POINT_COUNT; ++i) {
            auto* go = world.CreateObject("Point");
            go->transform->SetPosition({-4.5f + static_cast<float>(i % 10), -2.0f + static_cast<float>(i / 10), 0.0f});
            auto* c = go->AddComponent<CircleCollider2D>();
            c->radius = 0.3f;
            c->isTrigger = true;
        }
        stroke = world.CreateObject("MyLineDraw")->AddComponent<EdgeCollider2D>();
        stroke->SetPoints(Serpentine(STROKE_POINTS, 0.0f));
        physics->OnPhysics(world, STEP);
    }
};

/// Nothing moved since the last step: sync checks and overlap tests only.
void BM_PhysicsStepSteady(benchmark::State& state) {
    DrawLevel level;
    for (auto _ : state) level.physics->OnPhysics(level.world, STEP);
}
BENCHMARK(BM_PhysicsStepSteady);

/// The draw tool's pattern: one more sample, the whole list handed over.
void BM_PhysicsStepStrokeGrows(benchmark::State& state) {
    DrawLevel level;
    const std::vector<Vector2> path = Serpentine(STROKE_POINTS + 100, 0.0f);
    std::vector<Vector2> points(path.begin(), path.begin() + STROKE_POINTS);
    for (auto _ : state) {
        if (points.size() == path.size()) {
            state.PauseTiming();
            points.resize(STROKE_POINTS);
            level.stroke->SetPoints(points);
            level.physics->OnPhysics(level.world, STEP);
            state.ResumeTiming();
        }
        points.push_back(path[points.size()]);
        level.stroke->SetPoints(points);
        level.physics->OnPhysics(level.world, STEP);
    }
}
BENCHMARK(BM_PhysicsStepStrokeGrows);

/// Worst case: every point of the stroke changes, so all 499 segments are rebuilt.
void BM_PhysicsStepStrokeReplaced(benchmark::State& state) {
    DrawLevel level;
    const std::vector<Vector2> a = Serpentine(STROKE_POINTS, 0.0f), b = Serpentine(STROKE_POINTS, 0.02f);
    bool flip = false;
    for (auto _ : state) {
        level.stroke->SetPoints((flip = !flip) ? b : a);
        level.physics->OnPhysics(level.world, STEP);
    }
}
BENCHMARK(BM_PhysicsStepStrokeReplaced);

/// One erase-style point query in the same scene (includes the sync).
void BM_OverlapPoint(benchmark::State& state) {
    DrawLevel level;
    for (auto _ : state) benchmark::DoNotOptimize(Physics2D::OverlapPoint({0.5f, 0.5f}));
}
BENCHMARK(BM_OverlapPoint);

}  // namespace

BENCHMARK_MAIN();
