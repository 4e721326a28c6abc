/*
 * Reads rows of the operators table into OperatorRecord and writes the table through parameterised
 * statements. Role text goes in through RoleName and comes back through ParseRole, with viewer,
 * the lowest role, standing in for text that does not parse. Changes that must end an operator's
 * log-ins delete the session rows through the same runner, so both take effect or neither does.
 * The updates by id do not report whether a row matched, so the id should come from a record found
 * earlier.
 */
#include "server/console/OperatorStore.h"

#include <spdlog/spdlog.h>

namespace GameServer {
namespace {

// FirstOperator reads these columns by position, from 0 for the id to 5 for the disabled flag, so
// the two must change together.
constexpr const char* SELECT_OPERATOR =
    "SELECT id, name, role, password_hash, created_at, disabled FROM operators WHERE name = ?";

std::optional<OperatorRecord> FirstOperator(const SqlRows& rows) {
    if (rows.rows.empty()) return std::nullopt;
    OperatorRecord record;
    record.id = rows.Int(0, 0);
    record.name = rows.Text(0, 1);
    auto role = ParseRole(rows.Text(0, 2));
    if (!role) {
        // A role this server does not know grants nothing more than reading.
        spdlog::warn("console: operator \"{}\" has an unknown role \"{}\"; treated as viewer", record.name,
                     rows.Text(0, 2));
    }
    record.role = role.value_or(OperatorRole::Viewer);
    record.passwordHash = rows.Text(0, 3);
    record.createdAt = rows.Int(0, 4);
    record.disabled = rows.Int(0, 5) != 0;
    return record;
}

}  // namespace

bool OperatorStore::ValidName(std::string_view name) {
    if (name.empty() || name.size() > MAX_NAME_BYTES) return false;
    for (char c : name) {
        // Plain ASCII ranges keep the answer independent of the locale and refuse the bytes of
        // multi-byte letters.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '_' || c == '@' || c == '-';
        if (!plain) return false;
    }
    return true;
}

// Disabled operators are found too, so the caller has to look at the record's flag.
std::optional<OperatorRecord> OperatorStore::Find(SqlAccess& sql, const std::string& name) {
    return FirstOperator(sql.Query(SELECT_OPERATOR, {name}));
}

std::optional<OperatorRecord> OperatorStore::Find(SqlRunner& sql, const std::string& name) {
    return FirstOperator(sql.Query(SELECT_OPERATOR, {name}));
}

std::vector<OperatorRecord> OperatorStore::List(SqlAccess& sql) {
    // The hash is not selected, so passwordHash stays empty in every listed record.
    const auto rows = sql.Query("SELECT id, name, role, created_at, disabled FROM operators ORDER BY name");
    std::vector<OperatorRecord> all;
    for (std::size_t i = 0; i < rows.rows.size(); ++i) {
        OperatorRecord record;
        record.id = rows.Int(i, 0);
        record.name = rows.Text(i, 1);
        record.role = ParseRole(rows.Text(i, 2)).value_or(OperatorRole::Viewer);
        record.createdAt = rows.Int(i, 3);
        record.disabled = rows.Int(i, 4) != 0;
        all.push_back(std::move(record));
    }
    return all;
}

bool OperatorStore::Create(SqlRunner& sql, const std::string& name, OperatorRole role, const std::string& passwordHash,
                           std::int64_t now) {
    // A taken name changes no row, so the count is 0 and the answer false, without an SQL error
    // that would abort the caller's transaction on PostgreSQL.
    return sql.Execute(
               "INSERT INTO operators (name, role, password_hash, created_at) VALUES (?, ?, ?, ?) "
               "ON CONFLICT (name) DO NOTHING",
               {name, RoleName(role), passwordHash, now}) == 1;
}

void OperatorStore::SetRole(SqlRunner& sql, std::int64_t id, OperatorRole role) {
    sql.Execute("UPDATE operators SET role = ? WHERE id = ?", {RoleName(role), id});
}

void OperatorStore::Disable(SqlRunner& sql, std::int64_t id) {
    // A literal the column takes in either database (integer 1, boolean true).
    sql.Execute("UPDATE operators SET disabled = '1' WHERE id = ?", {id});
    sql.Execute("DELETE FROM operator_sessions WHERE operator_id = ?", {id});
}

void OperatorStore::SetPassword(SqlRunner& sql, std::int64_t id, const std::string& passwordHash) {
    sql.Execute("UPDATE operators SET password_hash = ? WHERE id = ?", {passwordHash, id});
    sql.Execute("DELETE FROM operator_sessions WHERE operator_id = ?", {id});
}

std::int64_t OperatorStore::CountActiveAdmins(SqlRunner& sql) {
    // The flag is tested in code because its column is an integer in one database and a boolean in
    // the other; admins with flags 0, 1, 0 count as 2.
    const auto rows = sql.Query("SELECT role, disabled FROM operators WHERE role = 'admin'");
    std::int64_t count = 0;
    for (std::size_t i = 0; i < rows.rows.size(); ++i)
        if (rows.Int(i, 1) == 0) ++count;
    return count;
}

std::int64_t OperatorStore::Count(SqlAccess& sql) { return sql.Query("SELECT count(*) FROM operators").Int(0, 0); }

}  // namespace GameServer
