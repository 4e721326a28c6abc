#pragma once
#include <string>
#include <variant>

namespace Engine {

/// One stored value: an integer, a float or a text.
using SettingValue = std::variant<int, float, std::string>;

}  // namespace Engine
