/*
 * Times two engine costs: stepping a world full of near-empty components, and instantiating a
 * compiled JSON template. Each benchmark builds its own World and does its set-up before the timed
 * loop.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/data/Template.h"
#include "engine/data/TypeRegistry.h"
#include "engine/log/Debug.h"

using namespace Engine;

namespace {

class Idle : public Component {
public:
    int value = 0;
    // DoNotOptimize makes the compiler treat value as used, so the update can't be reduced to
    // nothing.
    void Update() override { benchmark::DoNotOptimize(value); }
};

void BM_FrameWithIdleComponents(benchmark::State& state) {
    World world;
    for (int i = 0; i < state.range(0); ++i) GameObject::Create("o" + std::to_string(i))->AddComponent<Idle>();
    // One untimed step keeps first-frame work out of the measured frames.
    world.Step();
    for (auto _ : state) world.Step();
    state.SetLabel(std::to_string(state.range(0)) + " idle components");
}
BENCHMARK(BM_FrameWithIdleComponents)->Arg(1000);

void BM_CopyTemplate(benchmark::State& state) {
    Debug::SetLevel(LogLevel::Warning);
    TypeRegistry::Register<Idle>("Idle").Field("value", &Idle::value);
    nlohmann::json root = {{"name", "root"}, {"id", "root"}};
    nlohmann::json children = nlohmann::json::array();
    // Starts at 1 because the root is an object too: Arg(500) gives 499 children plus the root.
    for (int i = 1; i < state.range(0); ++i)
        children.push_back({{"name", "child" + std::to_string(i)},
                            {"position", {i * 0.01, 0.5}},
                            {"components", {{{"type", "Idle"}, {"value", i}}}}});
    root["children"] = children;
    std::string error;
    auto t = Template::Compile("bench.json", {{"objects", {root}}}, false, error);
    World world;
    for (auto _ : state) {
        GameObject* copy = t->Instantiate();
        // Removing the copy is untimed, and keeps copies from piling up across iterations.
        state.PauseTiming();
        GameObject::Destroy(copy);
        world.Step();
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(t->ObjectCount()) + " objects per copy");
}
BENCHMARK(BM_CopyTemplate)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
