#pragma once
#include <optional>
#include <string>

#include "engine/android/AndroidBridge.h"

namespace ZendrikSDK::GameSupport {

/// Shares a link through the messenger app or through other apps, by the
/// support library's plugin class. Synchronous, on the calling thread.
class AndroidShareHelper {
public:
    static constexpr const char* PLUGIN_CLASS = "com.corvane.gamekit.gamesupport.utils.AndroidShareHelper";

    static void ShareToFBMessenger(const std::string& url);
    static void ShareToOthers(const std::string& url);

    /// The plugin class handle, made on first use and kept for the process.
    static inline std::optional<Engine::JavaRef> nativeAndroidShareHelper;

private:
    static void ensureAndroidShareHelperClassCreated();
};

}  // namespace ZendrikSDK::GameSupport
