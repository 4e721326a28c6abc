/*
 * Creates operators from the command-line tool, without a console session. The name and role are
 * checked first, then the password is made and hashed, and the operator and its audit entry are
 * written in one transaction.
 */
#include "server/console/ConsoleOperators.h"

#include <stdexcept>

#include "server/console/AuditLog.h"
#include "server/console/OperatorStore.h"
#include "server/console/PasswordHasher.h"

namespace GameServer {

std::string ConsoleOperators::CreateFromTool(SqlAccess& sql, const std::string& name, const std::string& role,
                                             std::int64_t now) {
    if (!OperatorStore::ValidName(name))
        throw std::runtime_error("an operator's name is 1 to 64 letters, digits and . _ @ -");
    const auto parsed = ParseRole(role);
    if (!parsed) throw std::runtime_error("the role is viewer, editor or admin");
    const std::string password = PasswordHasher::RandomPassword();
    // Hashed before the transaction opens, so it is not held open for that work.
    const std::string hash = PasswordHasher::Hash(password);
    bool created = false;
    sql.InTransaction([&](SqlRunner& run) {
        // False when the name is taken; then no audit entry is written, and the throw waits until
        // the transaction has ended.
        created = OperatorStore::Create(run, name, *parsed, hash, now);
        if (created)
            AuditLog::Append(run, AuditEntry{now, TOOL_NAME, "operator-create", std::nullopt, name, std::nullopt,
                                             RoleName(*parsed), "ok", ""});
    });
    if (!created) throw std::runtime_error("an operator named " + name + " exists");
    return password;
}

bool ConsoleOperators::Any(SqlAccess& sql) { return OperatorStore::Count(sql) > 0; }

}  // namespace GameServer
