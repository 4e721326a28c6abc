// The console's activity panels on a generated event log: how long the
// records take to store with the roll-up triggers firing, then how long each
// panel takes to answer. Size and storage from the environment:
//   ROLLUP_BENCH_PLAYERS (default 20000), ROLLUP_BENCH_DAYS (60),
//   ROLLUP_BENCH_STORAGE (default: a SQLite file in a temp folder; or postgresql://...),
//   ROLLUP_BENCH_BATCH (records per transaction, default 1000),
//   ROLLUP_BENCH_BASELINE=1: the peer, storing the same records without the roll-ups.
// Targets (100,000 players over 60 days): loading under 5 minutes, every
// panel under 200 ms at p95.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "server/api/ServerContext.h"
#include "server/console/PanelRoute.h"
#include "server/storage/RequestStamp.h"
#include "server/storage/StorageFactory.h"

using namespace GameServer;

namespace {

// A day number counted from the Unix epoch, so multiplying by 86400 gives seconds: 20000 * 86400 =
// 1,728,000,000. Generated times start there, whatever today is.
constexpr std::int64_t FIRST_DAY = 20000;
// Records per transaction, as a busy server's group commit stores them.
const std::size_t BATCH = static_cast<std::size_t>(
    std::max(1L, std::atol(std::getenv("ROLLUP_BENCH_BATCH") ? std::getenv("ROLLUP_BENCH_BATCH") : "1000")));

// The one set of objects that Generate, Panel and main share. Members are destroyed last to first,
// so the context goes before the objects it was built from, and the storage goes after them all.
struct Bench {
    std::unique_ptr<Storage> storage;
    GameId game = 0;
    std::int64_t now = 0;
    // What a handler is given; the activity panels read only the storage.
    Metrics metrics;
    Clock clock;
    std::string key = "bench";
    ServerOptions options;
    std::unique_ptr<RequestStamp> stamp;
    std::unique_ptr<PlayerSecretCache> secrets;
    std::unique_ptr<EventLogWriter> writer;
    std::unique_ptr<RateLimiter> limiter;
    std::unique_ptr<PlayerErasure> erasure;
    std::unique_ptr<ServerContext> context;

    void MakeContext() {
        stamp = std::make_unique<RequestStamp>(*storage);
        secrets = std::make_unique<PlayerSecretCache>(*storage, *stamp);
        writer = std::make_unique<EventLogWriter>(*storage);
        limiter = std::make_unique<RateLimiter>(60);
        erasure = std::make_unique<PlayerErasure>(*storage, std::filesystem::path());
        context.reset(new ServerContext{*storage, *storage, *secrets, options, metrics, clock, key, nullptr, *writer,
                                        *limiter, *storage, *erasure});
    }
    // Lets go of the storage last, since the other objects were built from it. main calls this
    // before it deletes the folder, so the storage object is gone by the time its default SQLite
    // file is removed.
    void Close() {
        context.reset();
        erasure.reset();
        limiter.reset();
        writer.reset();
        secrets.reset();
        stamp.reset();
        storage.reset();
    }
} bench;

// Falls back when the variable is unset or empty. Text that is not a number reads as 0, since
// atoll reports no error; for the player count that means an empty log.
std::int64_t EnvNumber(const char* name, std::int64_t fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atoll(text) : fallback;
}

// A casual game's players: most stop early, a long tail goes far; each comes
// back on a day with a chance that fades.
std::int64_t Generate(std::int64_t players, std::int64_t days) {
    // A fixed seed, so in one build the same player and day counts give the same log, and a
    // baseline run can be compared with a normal one.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> chance(0, 1);
    std::vector<EventRecord> batch;
    std::int64_t stored = 0, counter = 0;
    // Adds up what InsertEvents answers, so the total is the storage's count and not the number
    // generated. The empty check matters for the last call when the log ends on a batch boundary:
    // 3000 records at 1000 a batch leave nothing over.
    auto flush = [&] {
        if (batch.empty()) return;
        stored += static_cast<std::int64_t>(bench.storage->InsertEvents(batch));
        batch.clear();
    };
    auto add = [&](PlayerId player, const char* channel, nlohmann::json body, std::int64_t at) {
        EventRecord record;
        record.gameId = bench.game;
        record.playerId = player;
        record.channel = channel;
        // A running number and not a digest of the body, so no two records of a run share a hash
        // even if their bodies are alike.
        record.contentHash = std::to_string(++counter);
        record.body = body.dump();
        record.receivedAt = at + 2;
        batch.push_back(std::move(record));
        if (batch.size() >= BATCH) flush();
    };
    for (PlayerId player = 1; player <= players; ++player) {
        const std::int64_t first = static_cast<std::int64_t>(chance(random) * static_cast<double>(days));
        const double stickiness = chance(random);
        int level = 1;
        // Session numbers are spaced by player: player 1 counts from 1001, player 2 from 2001.
        // With two sessions a day at most, the ranges cannot meet in a log of up to 500 days.
        std::int64_t session = player * 1000;
        for (std::int64_t day = first; day < days; ++day) {
            // The first day is played without a draw. After it, the chance of a visit is half the
            // stickiness, fading by a factor of e every 12 days: at stickiness 0.8 it is 0.4 *
            // 0.92 = 0.37 one day later and 0.4 * 0.37 = 0.15 twelve days later.
            if (day != first && chance(random) > 0.5 * stickiness * std::exp(-static_cast<double>(day - first) / 12.0))
                continue;
            const int sessions = chance(random) < 0.3 ? 2 : 1;
            for (int s = 0; s < sessions; ++s) {
                ++session;
                // Starts within the first 70000 seconds of the day. A round takes at most 78
                // seconds (three level events of 20, nine ad events of 2), so six rounds end by
                // second 70468 and no event slips into the next day.
                std::int64_t at = (FIRST_DAY + day) * 86400 + static_cast<std::int64_t>(chance(random) * 70000);
                // Reads at when it is called, so each event carries its own time as the lambdas
                // below move at forward.
                auto header = [&] {
                    return nlohmann::json{{"userId", player},
                                          {"sessionId", session},
                                          {"appVersion", "1.0"},
                                          {"eventAt", static_cast<double>(at) * 1000.0}};
                };
                auto gameplay = [&](int lv, const char* result, int hints = 0, bool skipped = false) {
                    nlohmann::json body = header();
                    body["data"] = {{"level", lv}, {"result", result}, {"chapter", "levels"}};
                    if (hints) body["data"]["hints"] = hints;
                    if (skipped) body["data"]["skipped"] = true;
                    add(player, "level", body, at);
                    at += 20;
                };
                auto ad = [&](const char* format, const char* state, double revenue, const char* placement) {
                    nlohmann::json body = header();
                    body.update({{"adId", "unit"},
                                 {"adPlatform", "max"},
                                 {"adNetwork", "net"},
                                 {"adType", format},
                                 {"state", state},
                                 {"revenue", revenue},
                                 {"currency", "USD"}});
                    if (placement) body["placement"] = placement;
                    add(player, "ad", body, at);
                    at += 2;
                };
                const int played = 1 + static_cast<int>(chance(random) * 6);
                for (int i = 0; i < played; ++i) {
                    gameplay(level, "START_LEVEL");
                    const int hints = chance(random) < 0.15 ? 1 : 0;
                    if (hints)
                        for (const char* state : {"request", "loadsuccess", "show", "canreachreward"})
                            ad("videorewarded", state, std::string(state) == "canreachreward" ? 0.01 : 0, "hint");
                    // Three outcomes: 5% lose and skip the level, 0.95 * 0.85 or about 81% win it,
                    // and the remaining 14% or so leave a start without a result. Only the last
                    // keeps the level, so the player's next round starts it again.
                    if (chance(random) < 0.05) {
                        gameplay(level, "LOSE", hints, true);
                    } else if (chance(random) < 0.85) {
                        gameplay(level, "WIN", hints);
                        gameplay(level, "PASS_FIRSTTIME");
                    } else {
                        continue;
                    }
                    ++level;
                    // Tested after the level has moved on, so the interstitial follows levels 2,
                    // 5, 8 and so on. Only its impression carries revenue.
                    if (level % 3 == 0)
                        for (const char* state : {"request", "load", "loadsuccess", "show", "impression"})
                            ad("inter", state, std::string(state) == "impression" ? 0.004 : 0, nullptr);
                    if (chance(random) < 0.03) break;  // gives up for today
                }
            }
        }
    }
    flush();
    return stored;
}

// Looks the route up before the timed loop, so the search is not measured. A path that matches no
// route runs no iteration.
void Panel(benchmark::State& state, const char* path) {
    std::map<std::string, std::string> query;
    for (const auto& route : ActivityPanelRoutes())
        if (route.path == path) {
            for (auto _ : state) {
                PanelRequest request{bench.game, query, *bench.storage, *bench.context, bench.now};
                benchmark::DoNotOptimize(route.handler(request));
            }
        }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const std::int64_t players = EnvNumber("ROLLUP_BENCH_PLAYERS", 20000);
    const std::int64_t days = EnvNumber("ROLLUP_BENCH_DAYS", 60);
    const auto folder = std::filesystem::temp_directory_path() / ("rollup-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::string url = std::getenv("ROLLUP_BENCH_STORAGE") ? std::getenv("ROLLUP_BENCH_STORAGE") : "";
    if (url.empty()) url = "sqlite:" + (folder / "bench.sqlite").string();
    bench.storage = OpenStorage(url, folder);
    bench.storage->Migrate();
    bench.game = bench.storage->EnsureGame("bench.rollups." + std::to_string(::getpid())).id;
    // An hour before midnight on the last generated day, which is second 82800 of that day. The
    // last event is received by second 70470, so the whole log lies in the past for the panels.
    bench.now = (FIRST_DAY + days) * 86400 - 3600;
    const bool baseline = std::getenv("ROLLUP_BENCH_BASELINE") != nullptr;
    // Serves only as a mark for PostgreSQL: the code below asks whether it is empty and never puts
    // the text into a statement.
    const std::string on = bench.storage->Dialect() == SqlDialect::Postgres ? " ON event_records" : "";
    if (baseline) {
        // The peer: the same records stored with no roll-up upkeep at all
        // (PostgreSQL: for every writer while it runs; use a throwaway database).
        bench.storage->InTransaction([&](SqlRunner& sql) {
            if (!on.empty()) sql.Execute("ALTER TABLE event_records DISABLE TRIGGER rollup_records_added");
            else sql.Execute("DROP TRIGGER rollup_record_added");
        });
    }

    // The time covers making the records as well as storing them, since Generate does both in
    // turn.
    const auto start = std::chrono::steady_clock::now();
    const std::int64_t records = Generate(players, days);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("loaded %lld records of %lld players over %lld days in %.1f s (%.0f records/s)\n",
                static_cast<long long>(records), static_cast<long long>(players), static_cast<long long>(days), seconds,
                static_cast<double>(records) / seconds);
    auto size = bench.storage->Query("SELECT count(*) FROM rollup_player_days WHERE game_id = ?", {bench.game});
    auto levels = bench.storage->Query("SELECT count(*) FROM rollup_player_levels WHERE game_id = ?", {bench.game});
    std::printf("roll-ups: %lld player days, %lld player levels\n", static_cast<long long>(size.Int(0, 0)),
                static_cast<long long>(levels.Int(0, 0)));

    benchmark::RegisterBenchmark("overview", Panel, "overview")->Unit(benchmark::kMillisecond)->Repetitions(5);
    benchmark::RegisterBenchmark("funnel", Panel, "funnel")->Unit(benchmark::kMillisecond)->Repetitions(5);
    benchmark::RegisterBenchmark("ads", Panel, "ads")->Unit(benchmark::kMillisecond)->Repetitions(5);
    benchmark::RunSpecifiedBenchmarks();
    // The target is on the 95th percentile: each panel read 200 times more.
    for (const auto& route : ActivityPanelRoutes()) {
        std::vector<double> millis;
        for (int i = 0; i < 200; ++i) {
            const auto begin = std::chrono::steady_clock::now();
            PanelRequest request{bench.game, {}, *bench.storage, *bench.context, bench.now};
            benchmark::DoNotOptimize(route.handler(request));
            millis.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
        }
        // Of 200 sorted times, index 100 is the 101st and index 190 the 191st, so nine readings
        // rank above the printed p95.
        std::sort(millis.begin(), millis.end());
        std::printf("%s: p50 %.2f ms, p95 %.2f ms, max %.2f ms\n", route.path.c_str(), millis[100], millis[190],
                    millis.back());
    }
    benchmark::Shutdown();
    // Disabling a trigger outlasts the connection that did it, so PostgreSQL gets it back here,
    // while the storage is still open.
    if (baseline && !on.empty())
        bench.storage->InTransaction(
            [](SqlRunner& sql) { sql.Execute("ALTER TABLE event_records ENABLE TRIGGER rollup_records_added"); });
    bench.Close();
    std::filesystem::remove_all(folder);
    return 0;
}
