/*
 * Writes operator actions to the audit table and reads them back page by page. Callers that change
 * data pass their running transaction to Append, and others pass the database and get a
 * transaction for the single entry. Page walks backwards by id, so entries added meanwhile do not
 * shift the pages that follow.
 */
#include "server/console/AuditLog.h"

#include <algorithm>

namespace GameServer {
namespace {

// An absent value becomes SQL NULL, which stays distinct from an empty text.
SqlValue Optional(const std::optional<std::string>& value) {
    if (value) return *value;
    return nullptr;
}

}  // namespace

void AuditLog::Append(SqlRunner& sql, const AuditEntry& entry) {
    SqlValue game = nullptr;
    if (entry.game) game = *entry.game;
    sql.Execute(
        "INSERT INTO audit_log (at, operator, action, game_id, target, old_value, new_value, outcome, address) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {entry.at, entry.operatorName, entry.action, game, entry.target, Optional(entry.oldValue),
         Optional(entry.newValue), entry.outcome, entry.address});
}

void AuditLog::Append(SqlAccess& sql, const AuditEntry& entry) {
    sql.InTransaction([&](SqlRunner& runner) { Append(runner, entry); });
}

nlohmann::json AuditLog::Page(SqlAccess& sql, std::size_t limit, std::optional<std::int64_t> before) {
    // A limit of 0 becomes 1 and 9000 becomes 500, so a page with rows always shows one.
    limit = std::clamp<std::size_t>(limit, 1, MAX_PAGE);
    // One more than asked says whether there is a next page.
    const auto rows = sql.Query(
        "SELECT id, at, operator, action, game_id, target, old_value, new_value, outcome, address FROM audit_log "
        "WHERE id < ? ORDER BY id DESC LIMIT ?",
        {before.value_or(INT64_MAX), static_cast<std::int64_t>(limit + 1)});
    nlohmann::json entries = nlohmann::json::array();
    const std::size_t shown = std::min(limit, rows.rows.size());
    auto textOrNull = [&](std::size_t row, std::size_t column) -> nlohmann::json {
        if (rows.IsNull(row, column)) return nullptr;
        return rows.Text(row, column);
    };
    for (std::size_t i = 0; i < shown; ++i) {
        entries.push_back({{"id", rows.Int(i, 0)},
                           {"at", rows.Int(i, 1)},
                           {"operator", rows.Text(i, 2)},
                           {"action", rows.Text(i, 3)},
                           {"game", rows.IsNull(i, 4) ? nlohmann::json(nullptr) : nlohmann::json(rows.Int(i, 4))},
                           {"target", rows.Text(i, 5)},
                           {"oldValue", textOrNull(i, 6)},
                           {"newValue", textOrNull(i, 7)},
                           {"outcome", rows.Text(i, 8)},
                           {"address", rows.Text(i, 9)}});
    }
    nlohmann::json next = nullptr;
    // With a limit of 100 and 101 rows read, this is the id of the 100th entry. The next page asks
    // for smaller ids and so begins with the 101st row.
    if (rows.rows.size() > limit) next = entries.back().at("id");
    return {{"entries", std::move(entries)}, {"nextBefore", std::move(next)}};
}

}  // namespace GameServer
