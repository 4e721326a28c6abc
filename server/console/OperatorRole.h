#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace GameServer {

/// What an operator of the console may do; each role may do all a lower one may.
enum class OperatorRole { Viewer = 0, Editor = 1, Admin = 2 };

/// "viewer", "editor" or "admin".
std::string RoleName(OperatorRole role);
/// Nullopt for any other text.
std::optional<OperatorRole> ParseRole(std::string_view name);

}  // namespace GameServer
