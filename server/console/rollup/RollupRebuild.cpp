#include "server/console/rollup/RollupRebuild.h"

#include <spdlog/spdlog.h>

#include <limits>
#include <string>
#include <vector>

#include "server/storage/RollupSchema.h"

namespace GameServer {
namespace {

// Per-player tables first, so their triggers find the counters still there;
// then the counters themselves.
const char* const ROLLUP_TABLES[] = {
    "rollup_player_days", "rollup_player_sessions", "rollup_player_levels", "rollup_players",    "rollup_days",
    "rollup_cohorts",     "rollup_levels",          "rollup_win_times",     "rollup_level_days", "rollup_ads",
};

// The records of a range of players of one game, up to the last record the
// rebuild counts: each player's records in one batch, so the counters that
// follow a player take each player's share once.
std::string ApplyBatchSql(SqlDialect dialect) {
    const std::string range = " r.game_id = ? AND r.player_id > ? AND r.player_id <= ? AND r.id <= ?";
    if (dialect == SqlDialect::Sqlite)
        return "INSERT INTO rollup_raw SELECT " + RollupSchema::SqliteRawColumns("r", 1) +
               " FROM event_records r WHERE" + range + " AND r.valid <> 0 AND " + RollupSchema::SqliteIsObject("r") +
               " ORDER BY r.player_id, r.id";
    return "SELECT rollup_apply_batch(ARRAY(SELECT r FROM event_records r WHERE" + range +
           " AND r.valid ORDER BY r.id), 1)";
}

std::string ValidSql(SqlDialect dialect) { return dialect == SqlDialect::Sqlite ? "r.valid <> 0" : "r.valid"; }

}  // namespace

void RollupRebuild::Pause(SqlAccess& sql, GameId game) {
    sql.InTransaction([&](SqlRunner& run) {
        run.Execute("INSERT INTO rollup_paused (game_id) VALUES (?) ON CONFLICT (game_id) DO NOTHING", {game});
    });
}

RollupRebuild::Result RollupRebuild::Run(SqlAccess& sql, std::optional<GameId> game,
                                         const std::function<void(std::int64_t, std::int64_t)>& progress) {
    std::int64_t last = 0;
    std::vector<GameId> games;
    sql.InTransaction([&](SqlRunner& run) {
        for (const char* table : ROLLUP_TABLES) {
            if (game) run.Execute(std::string("DELETE FROM ") + table + " WHERE game_id = ?", {*game});
            else run.Execute(std::string("DELETE FROM ") + table);
        }
        // From this commit on the triggers count every record again (a paused
        // game's included); the rebuild counts the ones stored before it.
        if (game) run.Execute("DELETE FROM rollup_paused WHERE game_id = ?", {*game});
        else run.Execute("DELETE FROM rollup_paused");
        last = run.Query("SELECT COALESCE(MAX(id), 0) FROM event_records").Int(0, 0);
        if (game) {
            games.push_back(*game);
        } else {
            auto rows = run.Query("SELECT DISTINCT game_id FROM event_records ORDER BY game_id");
            for (std::size_t i = 0; i < rows.rows.size(); ++i) games.push_back(rows.Int(i, 0));
        }
    });
    const std::string apply = ApplyBatchSql(sql.Dialect());
    const std::string valid = ValidSql(sql.Dialect());
    const std::string count =
        "SELECT count(*) FROM event_records r WHERE r.game_id = ? AND r.player_id > ? AND r.player_id <= ? AND "
        "r.id <= ? AND " +
        valid;
    const std::string nextPlayers =
        "SELECT DISTINCT player_id FROM event_records WHERE game_id = ? AND player_id > ? ORDER BY player_id LIMIT ?";

    std::int64_t total = 0;
    for (GameId g : games)
        total +=
            sql.Query("SELECT count(*) FROM event_records r WHERE r.game_id = ? AND r.id <= ? AND " + valid, {g, last})
                .Int(0, 0);
    Result result;
    for (GameId g : games) {
        std::int64_t after = std::numeric_limits<std::int64_t>::min();
        for (;;) {
            auto players = sql.Query(nextPlayers, {g, after, PLAYERS_PER_BATCH});
            if (players.rows.empty()) break;
            const std::int64_t upTo = players.Int(players.rows.size() - 1, 0);
            const std::vector<SqlValue> params = {g, after, upTo, last};
            sql.InTransaction([&](SqlRunner& run) {
                result.records += run.Query(count, params).Int(0, 0);
                if (sql.Dialect() == SqlDialect::Sqlite) run.Execute(apply, params);
                else run.Query(apply, params);
            });
            ++result.batches;
            after = upTo;
            if (progress) progress(result.records, total);
        }
    }
    if (sql.Dialect() == SqlDialect::Postgres) {
        // The rebuild wrote every row anew: fresh statistics for the planner;
        // and the win times' visibility map, so the funnel's medians are read
        // from their index alone (the other tables' reads are small).
        for (const char* table : ROLLUP_TABLES) sql.Query(std::string("ANALYZE ") + table);
        sql.Query("VACUUM rollup_win_times");
    }
    spdlog::info("roll-ups rebuilt from {} records in {} batches", result.records, result.batches);
    return result;
}

}  // namespace GameServer
