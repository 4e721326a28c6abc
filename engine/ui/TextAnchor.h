/*
 * Names nine text positions row by row, three columns each; Text takes the value modulo 3 as its
 * horizontal alignment, so reordering them would change how lines align.
 */
#pragma once
#include <string_view>

#include "engine/data/EnumNames.h"

namespace Engine {

/// Where text sits in its rectangle.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

template <>
struct EnumNames<TextAnchor> {
    // Same order as the enumerators.
    static constexpr std::string_view values[] = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                                  "MiddleLeft", "MiddleCenter", "MiddleRight",
                                                  "LowerLeft",  "LowerCenter",  "LowerRight"};
};

}  // namespace Engine
