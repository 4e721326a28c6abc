#pragma once
#include <cstdint>
#include <string_view>

#include "engine/data/EnumNames.h"

/// How a popup would enter or leave; popups in this game open and close at once.
enum class TypePopup : std::int32_t {
    Scale = 0,
    LeftToRight = 1,
    RightToLeft = 2,
    UpToDown = 3,
    DownToUp = 4,
    LeftToRightDefault = 5,
    RightToLeftDefault = 6,
    UpToDownDefault = 7,
    DownToUpDefault = 8
};

template <>
struct Engine::EnumNames<TypePopup> {
    static constexpr std::string_view values[] = {
        "Scale",          "LeftToRight",        "RightToLeft",        "UpToDown",
        "DownToUp",       "LeftToRightDefault", "RightToLeftDefault", "UpToDownDefault",
        "DownToUpDefault"};
};
