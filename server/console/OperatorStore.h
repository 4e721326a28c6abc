#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/console/OperatorRole.h"
#include "server/storage/SqlAccess.h"

namespace GameServer {

/// One operator of the console as stored (the password only as its hash).
struct OperatorRecord {
    std::int64_t id = 0;
    std::string name;
    OperatorRole role = OperatorRole::Viewer;
    std::string passwordHash;
    std::int64_t createdAt = 0;
    bool disabled = false;
};

/// The operators table. Writes take the runner of the caller's transaction,
/// so the change and its audit entry commit together.
class OperatorStore {
public:
    static constexpr std::size_t MAX_NAME_BYTES = 64;

    /// Letters, digits and . _ @ - ; 1 to MAX_NAME_BYTES long.
    static bool ValidName(std::string_view name);

    static std::optional<OperatorRecord> Find(SqlAccess& sql, const std::string& name);
    static std::optional<OperatorRecord> Find(SqlRunner& sql, const std::string& name);
    static std::vector<OperatorRecord> List(SqlAccess& sql);
    /// False when the name is taken.
    static bool Create(SqlRunner& sql, const std::string& name, OperatorRole role, const std::string& passwordHash,
                       std::int64_t now);
    static void SetRole(SqlRunner& sql, std::int64_t id, OperatorRole role);
    /// Disables the operator and ends all their sessions.
    static void Disable(SqlRunner& sql, std::int64_t id);
    /// Replaces the password and ends all their sessions.
    static void SetPassword(SqlRunner& sql, std::int64_t id, const std::string& passwordHash);
    /// Operators with the admin role who are not disabled.
    static std::int64_t CountActiveAdmins(SqlRunner& sql);
    static std::int64_t Count(SqlAccess& sql);
};

}  // namespace GameServer
