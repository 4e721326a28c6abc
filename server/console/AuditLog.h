#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "server/storage/SqlAccess.h"

namespace GameServer {

/// One operator action as the audit keeps it: who, when, what, on what, the
/// values before and after (where there are some), how it ended, from where.
struct AuditEntry {
    std::int64_t at = 0;  ///< seconds since 1970 UTC
    std::string operatorName;
    std::string action;  ///< "login", "config-set", ...
    std::optional<std::int64_t> game;
    std::string target;
    std::optional<std::string> oldValue;
    std::optional<std::string> newValue;
    std::string outcome = "ok";
    std::string address;
};

/// The audit table: appended in the transaction of the change it records, so
/// a change and its entry are kept or lost together; read newest first.
class AuditLog {
public:
    static constexpr std::size_t MAX_PAGE = 500;

    static void Append(SqlRunner& sql, const AuditEntry& entry);
    /// Appends in a transaction of its own (log-ins, refusals).
    static void Append(SqlAccess& sql, const AuditEntry& entry);
    /// {"entries": [...], "nextBefore": id | null}: up to `limit` entries with ids below `before` (all when null).
    static nlohmann::json Page(SqlAccess& sql, std::size_t limit, std::optional<std::int64_t> before);
};

}  // namespace GameServer
