#pragma once
#include <string_view>

#include "engine/data/EnumNames.h"

namespace Engine {

/// Whether a renderer shows everywhere, only inside sprite masks, or only outside them.
enum class SpriteMaskInteraction { None, VisibleInsideMask, VisibleOutsideMask };

template <>
struct EnumNames<SpriteMaskInteraction> {
    static constexpr std::string_view values[] = {"None", "VisibleInsideMask", "VisibleOutsideMask"};
};

}  // namespace Engine
