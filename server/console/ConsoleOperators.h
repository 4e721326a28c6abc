#pragma once
#include <cstdint>
#include <string>

#include "server/storage/SqlAccess.h"

namespace GameServer {

/// Operators made outside the console (gameserver-admin create-operator):
/// the first admin comes from here.
class ConsoleOperators {
public:
    /// The audit's "operator" for changes made with the admin tool.
    static constexpr const char* TOOL_NAME = "gameserver-admin";

    /// Creates the operator with a random password, audited, and returns the
    /// password (shown once: only its hash is kept). Throws
    /// std::runtime_error for a bad name or role, or a name that is taken.
    static std::string CreateFromTool(SqlAccess& sql, const std::string& name, const std::string& role,
                                      std::int64_t now);
    /// True once any operator exists (disabled ones too).
    static bool Any(SqlAccess& sql);
};

}  // namespace GameServer
