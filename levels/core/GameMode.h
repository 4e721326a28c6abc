#pragma once
#include <cstdint>
#include <string_view>

#include "engine/data/EnumNames.h"

/// The mode of a level: which tool the player gets and how the level is won.
/// `Cut` and `CutDual` have no set-up and no win check.
enum class GameMode : std::int32_t { Draw = 0, Delete = 1, Search = 2, Drag = 3, Xray = 4, Cut = 5, CutDual = 6 };

template <>
struct Engine::EnumNames<GameMode> {
    static constexpr std::string_view values[] = {"Draw", "Delete", "Search", "Drag", "Xray", "Cut", "CutDual"};
};
