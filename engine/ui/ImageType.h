#pragma once
#include <string_view>

#include "engine/data/EnumNames.h"

namespace Engine {

/// Simple draws the whole sprite; Filled draws the part given by fillAmount.
enum class ImageType { Simple, Filled };

template <>
struct EnumNames<ImageType> {
    static constexpr std::string_view values[] = {"Simple", "Filled"};
};

}  // namespace Engine
