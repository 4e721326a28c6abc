/*
 * Runs a fixed list of queries for one player and gathers the results into one JSON object, with
 * an array of row objects under each query's name.
 */
#include "server/console/rollup/PlayerRollupRows.h"

#include <string>

namespace GameServer {
namespace {

struct PlayerTable {
    const char* name;
    const char* sql;
};

// Each statement takes the game first and the player second, since Read binds that same pair to
// all of them.
const PlayerTable PLAYER_TABLES[] = {
    {"player",
     "SELECT first_day, last_day, last_start_chapter, last_start_level, last_start_at FROM rollup_players "
     "WHERE game_id = ? AND player_id = ?"},
    {"days", "SELECT day, records FROM rollup_player_days WHERE game_id = ? AND player_id = ? ORDER BY day"},
    {"sessions",
     "SELECT day, session_id, records FROM rollup_player_sessions WHERE game_id = ? AND player_id = ? "
     "ORDER BY day, session_id"},
    {"levels",
     "SELECT chapter, level, records, starts, replays, wins, first_passes, hints, skips, first_start_at, "
     "first_win_at FROM rollup_player_levels WHERE game_id = ? AND player_id = ? ORDER BY chapter, level"},
};

// A value holding none of these three types becomes JSON null, so its column still appears in the
// row.
nlohmann::ordered_json Value(const SqlValue& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) return *i;
    if (const auto* d = std::get_if<double>(&value)) return *d;
    if (const auto* s = std::get_if<std::string>(&value)) return *s;
    return nullptr;
}

}  // namespace

nlohmann::ordered_json PlayerRollupRows::Read(SqlAccess& sql, GameId game, PlayerId player) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const auto& table : PLAYER_TABLES) {
        const SqlRows rows = sql.Query(table.sql, {game, player});
        // Starting from an explicit array makes a query without rows yield [] instead of null.
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const auto& row : rows.rows) {
            nlohmann::ordered_json item;
            // Keys are the result's column names in SELECT order, so renaming a column there
            // changes the output.
            for (std::size_t c = 0; c < rows.columns.size(); ++c) item[rows.columns[c]] = Value(row[c]);
            list.push_back(std::move(item));
        }
        out[table.name] = std::move(list);
    }
    return out;
}

}  // namespace GameServer
