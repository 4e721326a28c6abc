#pragma once
#include <cstdint>
#include <string_view>

#include "engine/data/EnumNames.h"

/// Which popup the back key would close; kept, though no scene reacts to the back key.
enum class CurrentPopup : std::int32_t { GamePlay = 0, Setting = 1, PopupRate = 2 };

template <>
struct Engine::EnumNames<CurrentPopup> {
    static constexpr std::string_view values[] = {"GamePlay", "Setting", "PopupRate"};
};
