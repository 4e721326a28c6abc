// Main-thread cost of logging one server-log record, with an empty queue and
// with 10,000 records already queued: serialising the queue for its file
// happens on the writer's thread, so both must cost the same. After each run
// the file must hold every record.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "analytics/ServerAnalytics.h"
#include "analytics/serverlog/RecordList.h"
#include "analytics/serverlog/ServerLogChannel.h"
#include "engine/app/Application.h"
#include "engine/log/Debug.h"
#include "engine/threading/MainThreadDispatcher.h"

namespace {

namespace fs = std::filesystem;
using Analytics::ServerAnalytics;

constexpr int RECORDS_PER_RUN = 5000;

// Runs main-thread work until none is left (upload decisions queue more).
void DrainAll() {
    while (Engine::MainThreadDispatcher::Drain() > 0) {
    }
}

// A fresh data folder holding `queued` ad and gameplay records.
fs::path Prepare(int queued) {
    const fs::path folder = fs::temp_directory_path() / ("server-log-bench-" + std::to_string(std::random_device{}()));
    fs::remove_all(folder);
    Engine::Application::SetPersistentDataPath(folder);
    ServerAnalytics::ResetForTesting();
    for (int i = 0; i < queued; ++i) {
        (void)ServerAnalytics::LogAnalyticsAds("default", "appodeal", "standin", Analytics::AdType::inter,
                                               Analytics::AdRequestType::show, 0.001, "USD");
        (void)ServerAnalytics::LogAnalyticsGameplay({i, Analytics::GAMEPLAY_STATE::WIN}, false);
    }
    ServerAnalytics::WaitForWrites();
    DrainAll();
    return folder;
}

std::size_t RecordsInFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const auto parsed = Analytics::RecordList::Parse(text.str());
    return parsed.whole ? parsed.records.size() : 0;
}

void Finish(benchmark::State& state, const fs::path& folder, const char* file, std::size_t expected) {
    ServerAnalytics::WaitForWrites();
    DrainAll();
    const std::size_t found = RecordsInFile(folder / "gol" / (file + 1));
    if (found != expected)
        state.SkipWithError(
            ("the file holds " + std::to_string(found) + " of " + std::to_string(expected) + " records").c_str());
    state.counters["queued"] = static_cast<double>(state.range(0));
    ServerAnalytics::ResetForTesting();
    fs::remove_all(folder);
}

void BM_LogAdRecord(benchmark::State& state) {
    const int queued = static_cast<int>(state.range(0));
    const fs::path folder = Prepare(queued);
    for (auto _ : state) {
        (void)ServerAnalytics::LogAnalyticsAds("default", "appodeal", "standin", Analytics::AdType::inter,
                                               Analytics::AdRequestType::show, 0.001, "USD");
    }
    Finish(state, folder, ServerAnalytics::adLogPath, static_cast<std::size_t>(queued) + state.iterations());
}

void BM_LogGameplayRecord(benchmark::State& state) {
    const int queued = static_cast<int>(state.range(0));
    const fs::path folder = Prepare(queued);
    int level = 0;
    for (auto _ : state) {
        (void)ServerAnalytics::LogAnalyticsGameplay({++level, Analytics::GAMEPLAY_STATE::START_LEVEL}, false);
        // The per-record continuation (count and upload decision) is main-thread work too.
        Engine::MainThreadDispatcher::Drain();
    }
    Finish(state, folder, ServerAnalytics::gameDataLogPath, static_cast<std::size_t>(queued) + state.iterations());
}

void Configure(benchmark::internal::Benchmark* b) {
    b->Arg(0)
        ->Arg(10000)
        ->Iterations(RECORDS_PER_RUN)
        ->Repetitions(15)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_LogAdRecord)->Apply(Configure);
BENCHMARK(BM_LogGameplayRecord)->Apply(Configure);

int main(int argc, char** argv) {
    Engine::MainThreadDispatcher::MarkMainThread();
    Engine::Debug::SetLevel(Engine::LogLevel::Error);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
