// Stored-settings latency: reads come from memory, writes commit to disk.
#include <benchmark/benchmark.h>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/settings/PlayerPrefs.h"
#include "engine/settings/SettingsStore.h"

namespace {

namespace fs = std::filesystem;

constexpr int KEY_COUNT = 200;  // about as many keys as the game and its SDK keep

fs::path BenchFolder() {
    return fs::temp_directory_path() / ("settings-bench-" + std::to_string(std::random_device{}()));
}

std::vector<std::string> FillKeys(Engine::SettingsStore& store) {
    std::vector<std::string> keys;
    for (int i = 0; i < KEY_COUNT; ++i) {
        keys.push_back("mLevel" + std::to_string(i));
        store.Set(keys.back(), i);
    }
    return keys;
}

void BM_GetIntHit(benchmark::State& state) {
    Engine::SettingsStore store;
    const std::vector<std::string> keys = FillKeys(store);
    Engine::PlayerPrefs::Bind(&store);
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Engine::PlayerPrefs::GetInt(keys[next], -1));
        next = next + 1 == keys.size() ? 0 : next + 1;
    }
    Engine::PlayerPrefs::Bind(nullptr);
}
BENCHMARK(BM_GetIntHit);

void BM_SetIntDurable(benchmark::State& state) {
    const fs::path folder = BenchFolder();
    {
        Engine::SettingsStore store(folder / "settings.sqlite");
        if (!store.IsPersistent()) state.SkipWithError("the store file could not be opened");
        const std::vector<std::string> keys = FillKeys(store);
        Engine::PlayerPrefs::Bind(&store);
        int value = KEY_COUNT;
        std::size_t next = 0;
        for (auto _ : state) {
            // A new value each time, so every call really commits.
            Engine::PlayerPrefs::SetInt(keys[next], ++value);
            next = next + 1 == keys.size() ? 0 : next + 1;
        }
        Engine::PlayerPrefs::Bind(nullptr);
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
}
BENCHMARK(BM_SetIntDurable)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
