/*
 * Answers a player search by running several queries in a fixed order and merging their rows into
 * one JSON list. All queries share one column list and one merge step, which drops players already
 * listed and stops at the limit, so the order of the calls decides both the order of the answer
 * and each player's matchedBy. The name query comes last and has three forms, because a prefix
 * range works differently under each database and collation.
 */
#include "server/console/PlayerSearch.h"

#include <spdlog/spdlog.h>

#include <set>

#include "server/console/PlayerPanelParameters.h"
#include "server/storage/Storage.h"

namespace GameServer {
namespace {

// The merge step in Answer reads these columns by position, so their order must match it. Each
// query appends its own JOIN or WHERE using the alias p.
const char* const PLAYER_SEARCH_COLUMNS = "SELECT p.id, p.name, p.device_id, p.created_at FROM players p ";

// Text of blanks alone becomes empty, which Answer treats as no search. For "  bob " the first
// kept index is 2 and the last is 4, so 3 characters are copied.
std::string SearchTextTrimmed(const std::string& text) {
    const char* blanks = " \t\r\n";
    auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

/// A LIKE pattern matching `text` literally, then anything.
std::string SearchLikePrefix(const std::string& text) {
    std::string pattern;
    for (char c : text) {
        // Escapes the two LIKE wildcards and the escape character itself: a_b becomes a\_b%. The
        // queries using the pattern must therefore name the backslash in ESCAPE.
        if (c == '%' || c == '_' || c == '\\') pattern += '\\';
        pattern += c;
    }
    return pattern + "%";
}

/// True when the database orders text by code point (C, POSIX, C.UTF-8):
/// there a range on lower(name) holds exactly the names with a prefix, and
/// walks the name index. Other collations order by language rules.
bool SearchCollationIsCodePoint(SqlAccess& sql) {
    auto rows = sql.Query("SELECT datcollate FROM pg_database WHERE datname = current_database()");
    // Without an answer the slower name query is chosen, which does not depend on the order of
    // text.
    if (rows.rows.empty()) return false;
    std::string collation = rows.Text(0, 0);
    return collation == "C" || collation == "POSIX" || collation == "C.UTF-8" || collation == "C.utf8";
}

}  // namespace

nlohmann::json PlayerSearch::Answer(const PanelRequest& request) {
    PlayerPanelParameters parameters(request);
    const std::int64_t limit = parameters.Limit("limit", DEFAULT_LIMIT, MAX_LIMIT);
    const std::string q = SearchTextTrimmed(parameters.Text("q").value_or(""));
    SqlAccess& sql = request.storage;
    const bool sqlite = sql.Dialect() == SqlDialect::Sqlite;
    const GameId game = request.game;

    nlohmann::json players = nlohmann::json::array();
    std::set<PlayerId> listed;
    auto take = [&](const SqlRows& rows, const char* matchedBy) {
        for (std::size_t r = 0; r < rows.rows.size(); ++r) {
            if (static_cast<std::int64_t>(players.size()) >= limit) return;
            PlayerId id = rows.Int(r, 0);
            // A player found by an earlier query keeps that query's matchedBy and takes up no
            // second place under the limit.
            if (!listed.insert(id).second) continue;
            players.push_back({{"id", id},
                               {"name", rows.Text(r, 1)},
                               {"deviceId", rows.Text(r, 2)},
                               {"createdAt", rows.Int(r, 3)},
                               {"matchedBy", matchedBy}});
        }
    };

    if (q.empty()) {
        take(sql.Query(std::string(PLAYER_SEARCH_COLUMNS) + "WHERE p.game_id = ? ORDER BY p.id DESC LIMIT ?",
                       {game, limit}),
             "recent");
        return {{"players", players}};
    }
    // Text that is not an integer cannot be an id, so the id query is skipped. A number still goes
    // on to the other queries, since it may also be a device id, an account or a name.
    if (auto id = PlayerPanelParameters::ParseInteger(q))
        take(sql.Query(std::string(PLAYER_SEARCH_COLUMNS) + "WHERE p.game_id = ? AND p.id = ?", {game, *id}), "id");
    take(sql.Query(std::string(PLAYER_SEARCH_COLUMNS) + "WHERE p.game_id = ? AND p.device_id = ? ORDER BY p.id LIMIT ?",
                   {game, q, limit}),
         "deviceId");
    // A deleted player's bindings went with them; the join also keeps out
    // a binding whose player is gone for any other reason.
    take(sql.Query(std::string(PLAYER_SEARCH_COLUMNS) +
                       "JOIN bindings b ON b.player_id = p.id AND b.game_id = p.game_id WHERE b.game_id = ? AND "
                       "b.account_id = ? ORDER BY p.id LIMIT ?",
                   {game, q, limit}),
         "account");
    // The name query is the broadest, so it runs only while there is room. It asks for the full
    // limit, not the places left, because its rows may repeat players already listed: with limit
    // 50 and one player found, 49 rows including that player would add only 48.
    if (static_cast<std::int64_t>(players.size()) < limit) {
        if (sqlite) {
            // NOCASE folds ASCII letters; 0xFF never occurs in UTF-8 text, so
            // the range ends right after the last name with this prefix.
            take(sql.Query(std::string(PLAYER_SEARCH_COLUMNS) +
                               "WHERE p.game_id = ? AND p.name >= ? COLLATE NOCASE AND p.name < ? COLLATE NOCASE "
                               "ORDER BY p.name COLLATE NOCASE, p.id LIMIT ?",
                           {game, q, q + "\xFF", limit}),
                 "name");
        } else if (SearchCollationIsCodePoint(sql)) {
            // chr(1114111) is the highest Unicode code point, so it closes the range after the
            // names that start with the text. The range bounds take the plain text and only LIKE
            // takes the escaped pattern; escaped bounds would look for names containing
            // backslashes.
            take(sql.Query(std::string(PLAYER_SEARCH_COLUMNS) +
                               "WHERE p.game_id = ? AND lower(p.name) >= lower(?::text) AND lower(p.name) < "
                               "lower(?::text) || chr(1114111) AND lower(p.name) LIKE lower(?::text) ESCAPE '\\' "
                               "ORDER BY lower(p.name), p.id LIMIT ?",
                           {game, q, q, SearchLikePrefix(q), limit}),
                 "name");
        } else {
            // Under language rules a range may not hold exactly the names with the prefix, so LIKE
            // alone decides here.
            spdlog::info(
                "console: name search reads every player of game {}: the database's collation does not order "
                "by code point (an index on lower(name) text_pattern_ops would serve it)",
                game);
            take(sql.Query(std::string(PLAYER_SEARCH_COLUMNS) +
                               "WHERE p.game_id = ? AND lower(p.name) LIKE lower(?::text) ESCAPE '\\' "
                               "ORDER BY lower(p.name), p.id LIMIT ?",
                           {game, SearchLikePrefix(q), limit}),
                 "name");
        }
    }
    return {{"players", players}};
}

}  // namespace GameServer
