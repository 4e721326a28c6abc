#pragma once
#include <cstdint>
#include <string_view>

#include "engine/data/EnumNames.h"

/// The emoji of a level's win effect; the value indexes the gameplay
/// controller's list of emoji materials.
enum class TypeEmoji : std::int32_t {
    Tym = 0,
    Socool = 1,
    Moaz = 2,
    Think = 3,
    Cry = 4,
    Haha = 5,
    Angry = 6,
    Woaw = 7,
    Smirked = 8,
    SideSmile = 9,
    Blink = 10,
    Like = 11
};

template <>
struct Engine::EnumNames<TypeEmoji> {
    static constexpr std::string_view values[] = {"Tym",   "Socool", "Moaz",    "Think",     "Cry",   "Haha",
                                                  "Angry", "Woaw",   "Smirked", "SideSmile", "Blink", "Like"};
};
