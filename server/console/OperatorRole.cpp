/*
 * Turns an operator's role into the lower-case text OperatorStore keeps in the database and back;
 * the match is exact, so "Admin" or an empty text parses to none.
 */
#include "server/console/OperatorRole.h"

namespace GameServer {

std::string RoleName(OperatorRole role) {
    switch (role) {
        case OperatorRole::Viewer: return "viewer";
        case OperatorRole::Editor: return "editor";
        case OperatorRole::Admin: return "admin";
    }
    return "viewer";
}

std::optional<OperatorRole> ParseRole(std::string_view name) {
    if (name == "viewer") return OperatorRole::Viewer;
    if (name == "editor") return OperatorRole::Editor;
    if (name == "admin") return OperatorRole::Admin;
    return std::nullopt;
}

}  // namespace GameServer
