// The console's player panels at 100,000 players: three weekly boards with
// lifetime, nine weekly and three monthly buckets (about 900,000 entries),
// a third of the players bound to an account, ten event records each and
// one player with 5,000. Each benchmark is one panel call per repetition;
// "p95" is over the repetitions. SQLite always, PostgreSQL too when
// GAMESERVER_TEST_STORAGE names one (scripts/ci-servers.sh).
//
//   PlayerPanelsBench [--players=N] [benchmark flags]
#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>

#include "server/api/ServerContext.h"
#include "server/console/PanelRoute.h"
#include "server/storage/RequestStamp.h"
#include "server/storage/StorageFactory.h"

namespace {

using namespace GameServer;

constexpr std::int64_t WEEK = 7 * 24 * 3600;
constexpr std::int64_t LAST_MONDAY = 1798416000;  // 2026-12-28
// Week k starts at LAST_MONDAY - k * WEEK for k from 0 to 8, so the oldest bucket is the week of
// 2026-11-02.
constexpr std::int64_t WEEKS = 9;
const char* const MONTHS[] = {"m:2026-11", "m:2026-12", "m:2027-01"};

// One storage with what the panel calls on it need. Members are destroyed in reverse order, so the
// context and the helpers built on *storage go before the storage does: keep storage declared
// ahead of them.
struct Seeded {
    std::string label;
    std::unique_ptr<Storage> storage;
    ServerOptions options;
    Metrics metrics;
    Clock clock;
    std::string key = "bench-key";
    std::unique_ptr<EventLogWriter> eventLog;
    RateLimiter limiter{1000};
    std::unique_ptr<RequestStamp> stamp;
    std::unique_ptr<PlayerSecretCache> secrets;
    std::unique_ptr<PlayerErasure> erasure;
    std::unique_ptr<ServerContext> context;
    GameId game = 0;
    PlayerId base = 0;  ///< the first player's id; player i is base + i - 1
};

/// 1..count as rows of one column `i`.
std::string Series(SqlDialect dialect) {
    // Both forms take the count through a single placeholder, so callers bind the same arguments
    // for either dialect. A count of 3 gives 1, 2, 3; a count of 0 still gives one row on SQLite
    // but none on PostgreSQL.
    return dialect == SqlDialect::Sqlite
               ? "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) SELECT i FROM n) n"
               : "generate_series(1, ?::bigint) AS n(i)";
}

void Seed(Seeded& s, std::int64_t players, const std::filesystem::path& folder) {
    Storage& storage = *s.storage;
    const SqlDialect dialect = storage.Dialect();
    const bool sqlite = dialect == SqlDialect::Sqlite;
    // The clock ticks in the name keep runs against a lasting database apart, and the queries
    // below filter by this game's id.
    s.game =
        storage
            .EnsureGame("bench.panels." + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()))
            .id;
    // Unix time began on a Thursday, so four days in is a Monday: LAST_MONDAY % WEEK is the same
    // 345600.
    for (std::int32_t board = 1; board <= 3; ++board) storage.SetBoard(Board{s.game, board, WEEK, 4 * 24 * 3600});
    auto started = std::chrono::steady_clock::now();
    // The order matters: bindings, scores and records all select from the players inserted first.
    // The vacuum has to stay outside, as PostgreSQL refuses it within a transaction block.
    storage.InTransaction([&](SqlRunner& sql) {
        // i % 8 picks a three-letter name: i = 12 gives 4, so the text is cut from position 13 and
        // the player is Eva12, on device dev-12.
        sql.Execute(
            "INSERT INTO players (game_id, name, advertising_id, device_id, device_json, created_at) SELECT ?, "
            "substr(CAST('AnaBobCheDmiEvaFinGusHal' AS TEXT), CAST(i % 8 AS INTEGER) * 3 + 1, 3) || i, '', 'dev-' || "
            "i, "
            "'{\"model\":\"bench\"}', 1790000000 + i FROM " +
                Series(dialect),
            {s.game, players});
        // The inverse of the numbering: with base 501, id 503 is player 3. This and the player ids
        // in Register hold only while the insert above hands out consecutive ids.
        s.base = sql.Query("SELECT MIN(id) FROM players WHERE game_id = ?", {s.game}).Int(0, 0);
        const std::string i = "(p.id - " + std::to_string(s.base) + " + 1)";
        sql.Execute(
            "INSERT INTO bindings (game_id, provider, account_id, player_id, login_token_hash) SELECT ?, "
            "'google', 'acc-' || " +
                i + ", p.id, '' FROM players p WHERE p.game_id = ? AND " + i + " % 3 = 0",
            {s.game, s.game});
        const std::string columns = sqlite
                                        ? "(game_id, board, bucket, class_key, player_id, score, metadata, reached_at)"
                                        : "(game_id, board, bucket, class, player_id, score, metadata, reached_at)";
        // Spliced in as SQL text, like the column names, so that one statement with the same bound
        // arguments serves both dialects.
        const std::string noClass = sqlite ? "-1099511627776" : "NULL";
        // Placeholders bind in text order: game, board, bucket, score offset, game. On board 1
        // players 1 and 20001 both score 7920, but their times are 13 and 60013 seconds past the
        // start. Up to 100,000 players, equal scores never share a time; beyond that, players
        // 100,000 apart tie on both.
        auto entries = [&](std::int32_t board, const std::string& bucket, const std::string& who) {
            // Scores repeat every 20,000 players: many ties, broken by time and id.
            sql.Execute("INSERT INTO scores " + columns + " SELECT ?, ?, ?, " + noClass + ", p.id, (" + i +
                            " * 7919 + ?) % 20000, '', 1000000 * (1790000000 + (" + i +
                            " * 13) % 100000) FROM players p WHERE p.game_id = ? AND " + who,
                        {s.game, std::int64_t{board}, bucket, std::int64_t{board}, s.game});
        };
        // Week k keeps one player in k + 2, from half in the newest to a tenth in the oldest, and
        // k * 31 shifts which ones: week 1 takes players 2, 5, 8. Months keep a half, a third and
        // a quarter. With lifetime that is about four entries per player on each board.
        for (std::int32_t board = 1; board <= 3; ++board) {
            entries(board, "lifetime", "1 = 1");
            for (std::int64_t k = 0; k < WEEKS; ++k)
                entries(board, "p:" + std::to_string(LAST_MONDAY - k * WEEK),
                        "(" + i + " + " + std::to_string(k * 31) + ") % " + std::to_string(k + 2) + " = 0");
            for (int m = 0; m < 3; ++m) entries(board, MONTHS[m], i + " % " + std::to_string(m + 2) + " = 0");
        }
        // Gives each chosen player records 1 to each, a minute apart, with records 5 to 9 sharing
        // session 1. eventAt is in milliseconds and received_at in seconds. On PostgreSQL the
        // bigint series matters: the millisecond product would overflow a 32-bit integer.
        auto records = [&](const std::string& who, std::int64_t each) {
            sql.Execute(
                "INSERT INTO event_records (game_id, player_id, channel, content_hash, body, valid, received_at) "
                "SELECT ?, p.id, 'level', 'h' || j.i, '{\"appVersion\":\"1.0\",\"data\":{\"level\":' || j.i || "
                "',\"result\":\"WIN\"},\"eventAt\":' || ((1798000000 + j.i * 60) * 1000) || ',\"sessionId\":' || "
                "(j.i / 5) || ',\"userId\":' || p.id || '}', " +
                    std::string(sqlite ? "1" : "TRUE") + ", 1798000000 + j.i * 60 FROM players p CROSS JOIN " +
                    (sqlite ? "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) SELECT i "
                              "FROM n) j"
                            : "generate_series(1, ?::bigint) AS j(i)") +
                    " WHERE p.game_id = ? AND " + who,
                {s.game, each, s.game});
        };
        // The two conditions are disjoint, so the first player gets exactly 5,000 records and no
        // content hash repeats within a player.
        records("p.id <> " + std::to_string(s.base), 10);
        records("p.id = " + std::to_string(s.base), 5000);
    });
    // A settled database, as autovacuum leaves it (else it runs during the measurements).
    if (!sqlite) storage.Query("VACUUM ANALYZE");
    // Goes to stderr to stay out of the benchmark report on stdout; the time includes the vacuum.
    std::cerr << s.label << ": seeded " << players << " players in "
              << std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() << " s\n";
    (void)folder;
}

std::unique_ptr<Seeded> Open(const std::string& label, const std::string& url, const std::filesystem::path& folder,
                             std::int64_t players) {
    auto s = std::make_unique<Seeded>();
    s->label = label;
    s->storage = OpenStorage(url, folder);
    s->storage->Migrate();
    s->eventLog = std::make_unique<EventLogWriter>(*s->storage);
    s->stamp = std::make_unique<RequestStamp>(*s->storage);
    s->secrets = std::make_unique<PlayerSecretCache>(*s->storage, *s->stamp);
    s->erasure = std::make_unique<PlayerErasure>(*s->storage, folder / "deletions.jsonl");
    // The initialisers are matched by position, and the one storage fills three of the places.
    s->context.reset(new ServerContext{*s->storage, *s->storage, *s->secrets, s->options, s->metrics, s->clock, s->key,
                                       nullptr, *s->eventLog, s->limiter, *s->storage, *s->erasure});
    Seed(*s, players, folder);
    return s;
}

// An unknown path throws while benchmarks are being registered, so a renamed route ends the
// program before anything is timed.
PanelHandler Route(const std::string& path) {
    for (auto& route : PlayerPanelRoutes())
        if (route.path == path) return route.handler;
    throw std::runtime_error("no route " + path);
}

// Only registers; the calls run later from main. The lambdas keep a reference to s, which must
// outlive the run, but copy the handler and query because calls is local.
void Register(Seeded& s, std::int64_t players) {
    struct Call {
        std::string name;
        std::string path;
        std::map<std::string, std::string> query;
    };
    auto player = [&](std::int64_t i) { return std::to_string(s.base + i - 1); };
    const std::int64_t middle = players / 2;
    // Lookups follow the seeding: at 100,000 players middle is 50000, and middle / 3 * 3 rounds it
    // to 49998, a player with an account. The past week is k = 5, which holds a seventh of the
    // players.
    std::vector<Call> calls = {
        {"players/name", "players", {{"q", "eva1"}}},
        {"players/id", "players", {{"q", player(middle)}}},
        {"players/device", "players", {{"q", "dev-" + std::to_string(middle)}}},
        {"players/account", "players", {{"q", "acc-" + std::to_string(middle / 3 * 3)}}},
        {"players/recent", "players", {}},
        {"player/typical", "player", {{"id", player(middle)}}},
        {"player/typical-older-page", "player", {{"id", player(middle)}, {"before", "999999999999"}, {"limit", "5"}}},
        {"player/5000-records", "player", {{"id", player(1)}}},
        {"leaderboards", "leaderboards", {}},
        {"leaderboard/lifetime+rank", "leaderboard", {{"board", "1"}, {"player", player(players - 3)}}},
        {"leaderboard/past-week",
         "leaderboard",
         {{"board", "2"}, {"bucket", "p:" + std::to_string(LAST_MONDAY - 5 * WEEK)}, {"limit", "100"}}},
    };
    for (const auto& call : calls) {
        auto handler = Route(call.path);
        benchmark::RegisterBenchmark(
            (s.label + "/" + call.name).c_str(),
            [&s, handler, query = call.query](benchmark::State& state) {
                for (auto _ : state) {
                    auto begin = std::chrono::steady_clock::now();
                    // Building the request, with its copy of the query, is timed; destroying the
                    // answer is not, as it lives until the end of the loop body.
                    auto answer = handler(PanelRequest{s.game, query, *s.storage, *s.context, s.clock.NowSeconds()});
                    benchmark::DoNotOptimize(answer);
                    state.SetIterationTime(
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
                }
            })
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(40)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMillisecond)
            ->ComputeStatistics("p95", [](const std::vector<double>& v) {
                auto sorted = v;
                std::sort(sorted.begin(), sorted.end());
                // Nearest rank: 40 repetitions give ceil(38) - 1 = 37, the third slowest. It needs
                // at least one value, or the index would wrap around.
                return sorted[static_cast<std::size_t>(std::ceil(0.95 * sorted.size())) - 1];
            });
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::int64_t players = 100000;
    std::vector<char*> rest;
    for (int a = 0; a < argc; ++a) {
        std::string arg = argv[a];
        // Taken out here so that the benchmark library sees only its own flags; argv[0] stays
        // first in rest. A value that is not a number makes stoll throw and ends the program.
        if (arg.rfind("--players=", 0) == 0) players = std::stoll(arg.substr(10));
        else rest.push_back(argv[a]);
    }
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    spdlog::set_level(spdlog::level::warn);
    auto folder = std::filesystem::temp_directory_path() / ("player-panels-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // Held by pointer because the registered lambdas refer to each Seeded, whose address must not
    // change when the vector grows.
    std::vector<std::unique_ptr<Seeded>> seeded;
    seeded.push_back(Open("sqlite", "sqlite:" + (folder / "bench.sqlite").string(), folder, players));
    // An empty variable counts as unset.
    if (const char* shared = std::getenv("GAMESERVER_TEST_STORAGE"); shared && *shared)
        seeded.push_back(Open("postgres", shared, folder, players));
    for (auto& s : seeded) Register(*s, players);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Closes the storages before their folder is removed, and only after the last benchmark has
    // used them.
    seeded.clear();
    std::filesystem::remove_all(folder);
    return 0;
}
