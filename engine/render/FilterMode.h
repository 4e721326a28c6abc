#pragma once
#include <string_view>

#include "engine/data/EnumNames.h"

namespace Engine {

/// How a texture is sampled when drawn larger or smaller than its pixels.
enum class FilterMode { Point, Bilinear };

template <>
struct EnumNames<FilterMode> {
    static constexpr std::string_view values[] = {"Point", "Bilinear"};
};

}  // namespace Engine
