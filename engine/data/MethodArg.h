#pragma once
#include <string>
#include <variant>

namespace Engine {

/// The static argument a data-bound call carries (a button's onClick entry).
using MethodArg = std::variant<std::monostate, int, float, bool, std::string>;

}  // namespace Engine
