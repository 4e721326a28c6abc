#pragma once
#include <cstdint>

namespace ZendrikSDK::Others {

/// Whether the screen has a notch, asked of the support library's plugin
/// class with the current activity. A new class handle per call.
class NotchUtil {
public:
    static constexpr const char* PLUGIN_CLASS = "com.corvane.gamekit.gamesupport.utils.NotchUtil";

    /// The plugin's answer, unchanged.
    static std::int32_t hasDeviceNotch();
};

}  // namespace ZendrikSDK::Others
