#include "server/console/rollup/RollupRebuild.h"

#include <spdlog/spdlog.h>

#include <string>

#include "server/storage/RollupSchema.h"

namespace GameServer {
namespace {

// Per-player tables first, so their triggers find the counters still there;
// then the counters themselves.
const char* const ROLLUP_TABLES[] = {
    "rollup_player_days", "rollup_player_sessions", "rollup_player_levels", "rollup_players",    "rollup_days",
    "rollup_cohorts",     "rollup_levels",          "rollup_win_times",     "rollup_level_days", "rollup_ads",
};

std::string ApplyBatchSql(SqlDialect dialect, bool oneGame) {
    const std::string gameFilter = oneGame ? " AND r.game_id = ?" : "";
    if (dialect == SqlDialect::Sqlite)
        return "INSERT INTO rollup_raw SELECT " + RollupSchema::SqliteRawColumns("r", 1) +
               " FROM event_records r WHERE r.id > ? AND r.id <= ? AND r.valid <> 0 AND " +
               RollupSchema::SqliteIsObject("r") + gameFilter + " ORDER BY r.id";
    return "SELECT rollup_apply_batch(ARRAY(SELECT r FROM event_records r WHERE r.id > ? AND r.id <= ? AND r.valid" +
           gameFilter + " ORDER BY r.id), 1)";
}

}  // namespace

RollupRebuild::Result RollupRebuild::Run(SqlAccess& sql, std::optional<GameId> game,
                                         const std::function<void(std::int64_t, std::int64_t)>& progress) {
    std::int64_t last = 0;
    sql.InTransaction([&](SqlRunner& run) {
        for (const char* table : ROLLUP_TABLES) {
            if (game) run.Execute(std::string("DELETE FROM ") + table + " WHERE game_id = ?", {*game});
            else run.Execute(std::string("DELETE FROM ") + table);
        }
        // Records stored after this commit are counted by the triggers.
        auto rows = run.Query("SELECT COALESCE(MAX(id), 0) FROM event_records");
        last = rows.Int(0, 0);
    });
    const std::string apply = ApplyBatchSql(sql.Dialect(), game.has_value());
    const std::string count = std::string("SELECT count(*) FROM event_records r WHERE r.id > ? AND r.id <= ? AND ") +
                              (sql.Dialect() == SqlDialect::Sqlite ? "r.valid <> 0" : "r.valid") +
                              (game ? " AND r.game_id = ?" : "");
    Result result;
    for (std::int64_t after = 0; after < last; after += BATCH) {
        const std::int64_t upTo = std::min(last, after + BATCH);
        std::vector<SqlValue> params = {after, upTo};
        if (game) params.emplace_back(*game);
        sql.InTransaction([&](SqlRunner& run) {
            result.records += run.Query(count, params).Int(0, 0);
            if (sql.Dialect() == SqlDialect::Sqlite) run.Execute(apply, params);
            else run.Query(apply, params);
        });
        ++result.batches;
        if (progress) progress(upTo, last);
    }
    spdlog::info("roll-ups rebuilt from {} records in {} batches", result.records, result.batches);
    return result;
}

}  // namespace GameServer
