#pragma once
#include <optional>

#include "engine/android/AndroidBridge.h"

namespace ZendrikSDK::GameSupport {

/// Whether the social-network app or its messenger is installed, asked of
/// the support library's plugin class. Synchronous, on the calling thread.
class AndroidHelper {
public:
    static constexpr const char* PLUGIN_CLASS = "com.corvane.gamekit.gamesupport.utils.AndroidHelper";

    static bool IsFBInstalled();
    static bool IsFBMessengerInstalled();

    /// The plugin class handle, made on first use and kept for the process.
    static inline std::optional<Engine::JavaRef> nativeAndroidHelper;

private:
    static void ensureAndroidHelperClassCreated();
};

}  // namespace ZendrikSDK::GameSupport
