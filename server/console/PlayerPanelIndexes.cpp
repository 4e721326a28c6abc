/*
 * Makes sure the index behind the leaderboard rankings exists, asking the database's own catalog
 * first so that CREATE INDEX runs only when it is missing. Both variants keep the same key order
 * and differ in the class column's name.
 */
#include "server/console/PlayerPanelIndexes.h"

#include <spdlog/spdlog.h>

#include "server/storage/StorageTypes.h"

namespace GameServer {
namespace {

bool RankIndexPresent(SqlAccess& sql) {
    if (sql.Dialect() == SqlDialect::Sqlite)
        return sql.Query("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = 'scores_rank'").Int(0, 0) >
               0;
    // to_regclass gives NULL for an unknown name instead of an error, so a missing index counts as
    // 0.
    return sql.Query("SELECT COUNT(*) FROM pg_class WHERE oid = to_regclass('scores_rank')").Int(0, 0) > 0;
}

}  // namespace

void PlayerPanelIndexes::Ensure(SqlAccess& sql) {
    if (RankIndexPresent(sql)) return;
    spdlog::info("console: making the leaderboard rank index {} (once)", SCORES_RANK);
    const char* create =
        sql.Dialect() == SqlDialect::Sqlite
            ? "CREATE INDEX IF NOT EXISTS scores_rank ON scores(game_id, board, bucket, class_key, score DESC, "
              "reached_at, player_id)"
            : "CREATE INDEX IF NOT EXISTS scores_rank ON scores (game_id, board, bucket, class, score DESC, "
              "reached_at, "
              "player_id)";
    // A failure is forgiven only if the index is there afterwards; any other storage error reaches
    // the caller.
    try {
        sql.InTransaction([&](SqlRunner& runner) { runner.Execute(create); });
    } catch (const StorageError& error) {
        // Two first requests at once on PostgreSQL: one of them wins the name.
        if (!RankIndexPresent(sql)) throw;
        spdlog::info("console: rank index made meanwhile by another request ({})", error.what());
    }
}

}  // namespace GameServer
