#pragma once
#include <string_view>

#include "engine/data/EnumNames.h"

namespace ZendrikSDK {

/// The outside services the start-up sequence brings up.
enum class ThirdPartySDK { FB_SDK = 0, FIREBASE = 1, APPSFLYER = 2, ZDK_SERVICES = 3 };

}  // namespace ZendrikSDK

template <>
struct Engine::EnumNames<ZendrikSDK::ThirdPartySDK> {
    static constexpr std::string_view values[] = {"FB_SDK", "FIREBASE", "APPSFLYER", "ZDK_SERVICES"};
};
