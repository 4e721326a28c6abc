#include "server/console/ScoreRanks.h"

namespace GameServer {
namespace {

// Entries standing before `s` in its list, counted in three ranges of the
// rank index (an OR of them would not walk it). `%CLASS%` is the class match.
const char* const SCORE_RANK_TEMPLATE =
    "(1 + (SELECT COUNT(*) FROM scores o WHERE o.game_id = s.game_id AND o.board = s.board AND o.bucket = s.bucket "
    "AND %CLASS% AND o.score > s.score) "
    "+ (SELECT COUNT(*) FROM scores o WHERE o.game_id = s.game_id AND o.board = s.board AND o.bucket = s.bucket "
    "AND %CLASS% AND o.score = s.score AND o.reached_at < s.reached_at) "
    "+ (SELECT COUNT(*) FROM scores o WHERE o.game_id = s.game_id AND o.board = s.board AND o.bucket = s.bucket "
    "AND %CLASS% AND o.score = s.score AND o.reached_at = s.reached_at AND o.player_id < s.player_id))";

std::string ScoreRankReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::optional<std::int32_t> RankedClassOf(const SqlRows& rows, std::size_t row, std::size_t column, bool sqlite) {
    if (rows.IsNull(row, column)) return std::nullopt;
    std::int64_t key = rows.Int(row, column);
    if (sqlite && key == ScoreRanks::SQLITE_NO_CLASS) return std::nullopt;
    return static_cast<std::int32_t>(key);
}

}  // namespace

std::string ScoreRanks::ListCondition(const std::string& alias, const ScoreListKey& list,
                                      std::vector<SqlValue>& params) const {
    params.emplace_back(list.gameId);
    params.emplace_back(static_cast<std::int64_t>(list.board));
    params.emplace_back(list.bucket);
    std::string condition =
        alias + ".game_id = ? AND " + alias + ".board = ? AND " + alias + ".bucket = ? AND " + alias;
    if (sql.Dialect() == SqlDialect::Sqlite) {
        params.emplace_back(list.clazz ? std::int64_t{*list.clazz} : SQLITE_NO_CLASS);
        return condition + ".class_key = ?";
    }
    if (!list.clazz) return condition + ".class IS NULL";
    params.emplace_back(std::int64_t{*list.clazz});
    return condition + ".class = ?";
}

std::string ScoreRanks::RankExpression(bool withoutClass) const {
    const char* match = sql.Dialect() == SqlDialect::Sqlite ? "o.class_key = s.class_key"
                        : withoutClass                      ? "o.class IS NULL"
                                                            : "o.class = s.class";
    return ScoreRankReplaceAll(SCORE_RANK_TEMPLATE, "%CLASS%", match);
}

std::int64_t ScoreRanks::Size(const ScoreListKey& list) {
    std::vector<SqlValue> params;
    std::string condition = ListCondition("s", list, params);
    return sql.Query("SELECT COUNT(*) FROM scores s WHERE " + condition, params).Int(0, 0);
}

std::vector<ScoreRanks::Ranked> ScoreRanks::Top(const ScoreListKey& list, std::int64_t limit) {
    std::vector<SqlValue> params;
    std::string condition = ListCondition("s", list, params);
    params.emplace_back(limit);
    // The class leads the order although it is one value here: PostgreSQL
    // takes "class IS NULL" for no equality, and would sort the list instead
    // of reading the rank index in its order. The players are joined to the
    // few entries taken, so a plan made without the values (the storage's
    // statements are planned once) still walks the index and stops.
    const char* column = sql.Dialect() == SqlDialect::Sqlite ? "class_key" : "class";
    const std::string order = std::string(" ORDER BY t.") + column + ", t.score DESC, t.reached_at, t.player_id";
    // Entries of a player no longer stored are left out, as a fetch leaves them out.
    auto rows = sql.Query(
        "SELECT t.player_id, p.name, t.score, t.reached_at FROM (SELECT s.game_id, s.player_id, "
        "s.score, s.reached_at, s." +
            std::string(column) + " FROM scores s WHERE " + condition + " ORDER BY s." + column +
            ", s.score DESC, s.reached_at, s.player_id LIMIT ?) t JOIN players p ON p.id = "
            "t.player_id AND p.game_id = t.game_id" +
            order,
        params);
    std::vector<Ranked> top;
    for (std::size_t r = 0; r < rows.rows.size(); ++r)
        top.push_back(
            {rows.Int(r, 0), rows.Text(r, 1), rows.Int(r, 2), rows.Int(r, 3), static_cast<std::int64_t>(r) + 1});
    return top;
}

std::optional<ScoreRanks::Ranked> ScoreRanks::RankOf(const ScoreListKey& list, PlayerId player) {
    std::vector<SqlValue> params;
    std::string condition = ListCondition("s", list, params);
    params.emplace_back(player);
    auto rows = sql.Query("SELECT s.player_id, s.score, s.reached_at, " + RankExpression(!list.clazz) +
                              " FROM scores s WHERE " + condition + " AND s.player_id = ?",
                          params);
    if (rows.rows.empty()) return std::nullopt;
    return Ranked{rows.Int(0, 0), "", rows.Int(0, 1), rows.Int(0, 2), rows.Int(0, 3)};
}

std::vector<std::string> ScoreRanks::Buckets(GameId game, std::int32_t board) {
    // One index step per bucket, however many entries each holds.
    auto rows = sql.Query(
        "WITH RECURSIVE seen(bucket) AS ("
        "SELECT (SELECT MIN(f.bucket) FROM scores f WHERE f.game_id = ? AND f.board = ?) "
        "UNION ALL "
        "SELECT (SELECT MIN(n.bucket) FROM scores n WHERE n.game_id = ? AND n.board = ? AND n.bucket > seen.bucket) "
        "FROM seen WHERE seen.bucket IS NOT NULL) "
        "SELECT bucket FROM seen WHERE bucket IS NOT NULL",
        {game, std::int64_t{board}, game, std::int64_t{board}});
    std::vector<std::string> buckets;
    for (std::size_t r = 0; r < rows.rows.size(); ++r) buckets.push_back(rows.Text(r, 0));
    return buckets;
}

std::vector<std::optional<std::int32_t>> ScoreRanks::Classes(GameId game, std::int32_t board,
                                                             const std::string& bucket) {
    const bool sqlite = sql.Dialect() == SqlDialect::Sqlite;
    const char* column = sqlite ? "class_key" : "class";
    std::string step = std::string("WITH RECURSIVE seen(k) AS (") + "SELECT (SELECT MIN(f." + column +
                       ") FROM scores f WHERE f.game_id = ? AND f.board = ? AND f.bucket = ?) UNION ALL SELECT "
                       "(SELECT MIN(n." +
                       column + ") FROM scores n WHERE n.game_id = ? AND n.board = ? AND n.bucket = ? AND n." + column +
                       " > seen.k) FROM seen WHERE seen.k IS NOT NULL) SELECT k FROM seen WHERE k IS NOT NULL";
    std::vector<SqlValue> params = {game, std::int64_t{board}, bucket, game, std::int64_t{board}, bucket};
    std::vector<std::optional<std::int32_t>> classes;
    if (!sqlite) {
        // MIN passes over the null class: asked for on its own.
        auto none = sql.Query(
            "SELECT COUNT(*) FROM (SELECT 1 FROM scores WHERE game_id = ? AND board = ? AND bucket = ? AND class IS "
            "NULL LIMIT 1) one",
            {game, std::int64_t{board}, bucket});
        if (none.Int(0, 0) > 0) classes.emplace_back(std::nullopt);
    }
    auto rows = sql.Query(step, params);
    for (std::size_t r = 0; r < rows.rows.size(); ++r) classes.push_back(RankedClassOf(rows, r, 0, sqlite));
    // SQLite's no-class key sorts first; PostgreSQL's was put first above.
    return classes;
}

std::vector<ScoreRanks::PlayerEntry> ScoreRanks::PlayerEntries(GameId game, PlayerId player) {
    const bool sqlite = sql.Dialect() == SqlDialect::Sqlite;
    const std::string columns = sqlite ? "s.board, s.bucket, s.class_key, s.score, s.reached_at, "
                                       : "s.board, s.bucket, s.class, s.score, s.reached_at, ";
    std::string text;
    std::vector<SqlValue> params;
    if (sqlite) {
        // "+" keeps SQLite (which has no statistics here) off the rank index,
        // whose game_id prefix would walk the whole game: the player's own
        // index finds their few entries.
        text = "SELECT " + columns + RankExpression(false) + " FROM scores s WHERE +s.game_id = ? AND s.player_id = ?";
        params = {game, player};
    } else {
        // The class match differs for the list without a class: one half each.
        text = "SELECT " + columns + RankExpression(true) +
               " FROM scores s WHERE s.game_id = ? AND s.player_id = ? AND s.class IS NULL UNION ALL SELECT " +
               columns + RankExpression(false) +
               " FROM scores s WHERE s.game_id = ? AND s.player_id = ? AND s.class IS NOT NULL";
        params = {game, player, game, player};
    }
    auto rows = sql.Query("SELECT * FROM (" + text + ") e ORDER BY 1, 2, 3", params);
    std::vector<PlayerEntry> entries;
    for (std::size_t r = 0; r < rows.rows.size(); ++r)
        entries.push_back({static_cast<std::int32_t>(rows.Int(r, 0)), rows.Text(r, 1),
                           RankedClassOf(rows, r, 2, sqlite), rows.Int(r, 3), rows.Int(r, 4), rows.Int(r, 5)});
    return entries;
}

}  // namespace GameServer
