#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "server/console/OperatorRole.h"
#include "server/storage/SqlAccess.h"

namespace GameServer {

/// Who a live session belongs to.
struct SessionOperator {
    std::int64_t id = 0;
    std::string name;
    OperatorRole role = OperatorRole::Viewer;
};

/// Console log-in sessions: a random 32-byte token goes to the browser (the
/// cookie); the table keeps only its SHA-256, so a copy of the database logs
/// nobody in. A session ends at log-out, after `idleSeconds` without a
/// request, `lifetimeSeconds` after log-in, and as soon as its operator is
/// disabled. The CSRF token is an HMAC of the session token under the
/// server's key: bound to the session, and never stored.
class ConsoleSessions {
public:
    /// Last-seen times are written at most this often (a write per request would cost more than it tells).
    static constexpr std::int64_t TOUCH_SECONDS = 60;

    ConsoleSessions(SqlAccess& sql, std::string secretKey, std::int64_t idleSeconds, std::int64_t lifetimeSeconds);

    /// A new session's token (64 hex characters).
    std::string Create(std::int64_t operatorId, std::int64_t now);
    /// The session's operator; nullopt for an unknown, ended or expired
    /// session, or a disabled operator (the session row is then removed).
    std::optional<SessionOperator> Find(const std::string& token, std::int64_t now);
    void End(const std::string& token);
    std::string CsrfToken(const std::string& token) const;
    /// Compares in constant time.
    bool CsrfMatches(const std::string& token, const std::string& csrf) const;

private:
    SqlAccess& sql;
    std::string secretKey;
    std::int64_t idleSeconds;
    std::int64_t lifetimeSeconds;
};

}  // namespace GameServer
