// Stored-settings latency: reads come from memory, writes commit to disk.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/settings/PlayerPrefs.h"
#include "engine/settings/SettingsStore.h"

namespace {

namespace fs = std::filesystem;

// Measures what a stored setting costs to read and to write. PlayerPrefs calls go to the store
// that is bound, so each benchmark fills a local store, binds it, times the calls and unbinds it
// before the store is destroyed. The last benchmark also times plain SQLite commits under two
// journal set-ups, each in its own file, and reports the store's cost as a share of the durable
// one.
constexpr int KEY_COUNT = 200;  // about as many keys as the game and its SDK keep

fs::path BenchFolder() {
    return fs::temp_directory_path() / ("settings-bench-" + std::to_string(std::random_device{}()));
}

std::vector<std::string> FillKeys(Engine::SettingsStore& store) {
    std::vector<std::string> keys;
    for (int i = 0; i < KEY_COUNT; ++i) {
        keys.push_back("mLevel" + std::to_string(i));
        // Key i starts with value i, so the stored values are 0 to 199; the write loops rely on
        // this to pick values that differ.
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
        // DoNotOptimize keeps the compiler from dropping a read whose result is unused. The
        // default of -1 is never a stored value here.
        benchmark::DoNotOptimize(Engine::PlayerPrefs::GetInt(keys[next], -1));
        // Wraps from key 199 to key 0 with a compare, which keeps a division out of the timed
        // loop.
        next = next + 1 == keys.size() ? 0 : next + 1;
    }
    Engine::PlayerPrefs::Bind(nullptr);
}
BENCHMARK(BM_GetIntHit);

void BM_SetIntDurable(benchmark::State& state) {
    const fs::path folder = BenchFolder();
    {
        Engine::SettingsStore store(folder / "settings.sqlite");
        // After SkipWithError the timed loop runs no iterations, but the code after it still runs,
        // so unbinding and clean-up take place.
        if (!store.IsPersistent()) state.SkipWithError("the store file could not be opened");
        const std::vector<std::string> keys = FillKeys(store);
        Engine::PlayerPrefs::Bind(&store);
        // Starts above every stored value: the first write is 201, and the second pass over the
        // keys starts at 401.
        int value = KEY_COUNT;
        std::size_t next = 0;
        for (auto _ : state) {
            // A new value each time, so every call really commits.
            Engine::PlayerPrefs::SetInt(keys[next], ++value);
            next = next + 1 == keys.size() ? 0 : next + 1;
        }
        // Must come before the closing brace, which destroys the store PlayerPrefs points to; the
        // folder is removed only after that.
        Engine::PlayerPrefs::Bind(nullptr);
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
}
BENCHMARK(BM_SetIntDurable)->Unit(benchmark::kMicrosecond);

// The same write as the store makes (an upsert committed on its own), on a
// connection of our own in the same folder: with the durable journal
// (rollback journal, synchronous=FULL) and with the store's own (WAL,
// synchronous=NORMAL, exclusive locking). The store's main-thread cost must
// be at most 1/20 of the durable commit and at most 1.5x the raw commit on
// its own journal. Enough writes that the log's checkpoints (every 1000
// pages) fall inside the measurement.
constexpr double STORE_TARGET = 1.0 / 20.0;
constexpr double STORE_OVER_RAW_TARGET = 1.5;

double CommitMicros(const fs::path& file, const char* pragmas, int writes) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return -1;
    sqlite3_exec(db, pragmas, nullptr, nullptr, nullptr);
    sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, type INTEGER, value)", nullptr,
                 nullptr, nullptr);
    sqlite3_stmt* upsert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO settings (key, type, value) VALUES (?1, 0, ?2) ON CONFLICT(key) DO UPDATE SET "
                       "type = excluded.type, value = excluded.value",
                       -1, &upsert, nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    // No transaction is opened, so each step commits by itself. With 300 writes over 200 keys, the
    // first 200 insert and the last 100 update.
    for (int i = 0; i < writes; ++i) {
        const std::string key = "mLevel" + std::to_string(i % KEY_COUNT);
        // SQLITE_TRANSIENT makes SQLite copy the text, as `key` dies at the end of each pass.
        sqlite3_bind_text(upsert, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(upsert, 2, i);
        sqlite3_step(upsert);
        sqlite3_reset(upsert);
    }
    const double us = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / writes * 1e6;
    // The statement has to be finalized first: sqlite3_close refuses a connection that still has
    // one.
    sqlite3_finalize(upsert);
    sqlite3_close(db);
    return us;
}

double StoreMicros(const fs::path& file, int writes) {
    Engine::SettingsStore store(file);
    // Filled before the clock starts, so the timed calls change existing keys and never add one.
    const std::vector<std::string> keys = FillKeys(store);
    Engine::PlayerPrefs::Bind(&store);
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < writes; ++i)
        Engine::PlayerPrefs::SetInt(keys[static_cast<std::size_t>(i) % keys.size()], KEY_COUNT + 1 + i);
    // Taken while the store is still alive, so work done in its destructor is not counted.
    const double us = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / writes * 1e6;
    Engine::PlayerPrefs::Bind(nullptr);
    return us;
}

void BM_StoreWriteAgainstDurableCommit(benchmark::State& state) {
    const fs::path folder = BenchFolder();
    fs::create_directories(folder);
    constexpr int WRITES = 5000;
    constexpr int DURABLE_WRITES = 300;  // each syncs: fewer give the same figure
    double durable = 0, wal = 0, store = 0;
    for (auto _ : state) {
        durable = CommitMicros(folder / "durable.sqlite", "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;",
                               DURABLE_WRITES);
        wal =
            CommitMicros(folder / "wal.sqlite",
                         "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA locking_mode=EXCLUSIVE;", WRITES);
        store = StoreMicros(folder / "settings.sqlite", WRITES);
    }
    state.counters["durable_commit_us"] = durable;
    state.counters["wal_normal_exclusive_us"] = wal;
    state.counters["store_write_us"] = store;
    state.counters["store_over_durable"] = store / durable;
    state.counters["wal_over_durable"] = wal / durable;
    state.counters["store_over_wal_commit"] = store / wal;
    state.counters["targets_met"] = store / durable <= STORE_TARGET && store / wal <= STORE_OVER_RAW_TARGET ? 1 : 0;
    std::printf(
        "settings write: durable commit %.1f us, WAL+NORMAL+EXCLUSIVE %.1f us (%.3f of durable), "
        "the store's write on the main thread %.1f us (%.3f of durable, target <= %.3f; %.2fx the raw commit on "
        "its journal, target <= %.1fx)\n",
        durable, wal, wal / durable, store, store / durable, STORE_TARGET, store / wal, STORE_OVER_RAW_TARGET);
    std::error_code ec;
    fs::remove_all(folder, ec);
}
BENCHMARK(BM_StoreWriteAgainstDurableCommit)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
