#pragma once
#include <cstdint>
#include <string_view>

#include "engine/data/EnumNames.h"

/// A line of levels. The value names are part of stored keys ("mLevel" + name),
/// so they are fixed text.
enum class Chapter : std::int32_t { Cheating = 0, Human = 1, Circle = 2, Around = 3, Max = 4 };

template <>
struct Engine::EnumNames<Chapter> {
    static constexpr std::string_view values[] = {"Cheating", "Human", "Circle", "Around", "Max"};
};
