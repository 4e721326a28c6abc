/*
 * Keeps console log-in sessions in the operator_sessions table, keyed by the hash of a token only
 * the caller holds. Create writes a row, Find resolves a token to its operator and slides the idle
 * deadline, and End deletes the row. The CSRF functions touch no table: they recompute an HMAC
 * from the token.
 */
#include "server/console/ConsoleSessions.h"

#include "server/core/Crypto.h"

namespace GameServer {

ConsoleSessions::ConsoleSessions(SqlAccess& access, std::string key, std::int64_t idle, std::int64_t lifetime)
    : sql(access), secretKey(std::move(key)), idleSeconds(idle), lifetimeSeconds(lifetime) {}

std::string ConsoleSessions::Create(std::int64_t operatorId, std::int64_t now) {
    std::string token = Crypto::RandomHex(32);
    sql.InTransaction([&](SqlRunner& run) {
        // Expired sessions go when new ones come: the table stays the size of the live ones.
        run.Execute("DELETE FROM operator_sessions WHERE expires_at <= ? OR last_seen_at <= ?",
                    {now, now - idleSeconds});
        run.Execute(
            "INSERT INTO operator_sessions (token_hash, operator_id, created_at, expires_at, last_seen_at) "
            "VALUES (?, ?, ?, ?, ?)",
            {Crypto::Sha256Hex(token), operatorId, now, now + lifetimeSeconds, now});
    });
    return token;
}

std::optional<SessionOperator> ConsoleSessions::Find(const std::string& token, std::int64_t now) {
    // Create hands out 32 random bytes as 64 hex characters, so another length cannot match and
    // costs no query.
    if (token.size() != 64) return std::nullopt;
    const std::string hash = Crypto::Sha256Hex(token);
    const auto rows = sql.Query(
        "SELECT s.expires_at, s.last_seen_at, o.id, o.name, o.role, o.disabled FROM operator_sessions s "
        "JOIN operators o ON o.id = s.operator_id WHERE s.token_hash = ?",
        {hash});
    if (rows.rows.empty()) return std::nullopt;
    const std::int64_t expiresAt = rows.Int(0, 0);
    const std::int64_t lastSeen = rows.Int(0, 1);
    const auto role = ParseRole(rows.Text(0, 4));
    // Both deadlines are exclusive, as in Create's clean-up: a session expiring at 1000 is already
    // over when now is 1000.
    if (now >= expiresAt || now >= lastSeen + idleSeconds || rows.Int(0, 5) != 0) {
        End(token);
        return std::nullopt;
    }
    // Must follow the expiry check, and idleSeconds must exceed TOUCH_SECONDS, or no session would
    // ever be extended. A request 59 seconds after the stored time leaves it unchanged.
    if (now - lastSeen >= TOUCH_SECONDS)
        sql.InTransaction([&](SqlRunner& run) {
            run.Execute("UPDATE operator_sessions SET last_seen_at = ? WHERE token_hash = ?", {now, hash});
        });
    return SessionOperator{rows.Int(0, 2), rows.Text(0, 3), role.value_or(OperatorRole::Viewer)};
}

void ConsoleSessions::End(const std::string& token) {
    const std::string hash = Crypto::Sha256Hex(token);
    sql.InTransaction(
        [&](SqlRunner& run) { run.Execute("DELETE FROM operator_sessions WHERE token_hash = ?", {hash}); });
}

// The fixed prefix keeps this HMAC apart from other uses of the key. A changed key voids these
// tokens but not the sessions.
std::string ConsoleSessions::CsrfToken(const std::string& token) const {
    return Crypto::HmacSha256Hex(secretKey, "console csrf\n" + token);
}

bool ConsoleSessions::CsrfMatches(const std::string& token, const std::string& csrf) const {
    return Crypto::ConstantTimeEquals(CsrfToken(token), csrf);
}

}  // namespace GameServer
