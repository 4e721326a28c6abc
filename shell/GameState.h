#pragma once
#include <cstdint>
#include <string_view>

#include "engine/data/EnumNames.h"

/// State of the gameplay scene. `Win` stops every tool until the next level
/// has set itself up; `Success` is declared but never entered.
enum class GameState : std::int32_t { Playing = 0, Win = 1, Success = 2 };

template <>
struct Engine::EnumNames<GameState> {
    static constexpr std::string_view values[] = {"Playing", "Win", "Success"};
};
