/*
 * Passes a link to static methods of the plugin class, one for the messenger and one for other
 * apps. Each call fills the cached class handle before dereferencing it, and nothing is reported
 * back to the caller.
 */
#include "services/gamesupport/AndroidShareHelper.h"

namespace ZendrikSDK::GameSupport {

void AndroidShareHelper::ensureAndroidShareHelperClassCreated() {
    if (!nativeAndroidShareHelper) {
        nativeAndroidShareHelper = Engine::AndroidBridge::Current().FindClass(PLUGIN_CLASS);
    }
}

void AndroidShareHelper::ShareToFBMessenger(const std::string& url) {
    ensureAndroidShareHelperClassCreated();
    Engine::AndroidBridge::Current().CallStaticVoid(*nativeAndroidShareHelper, "shareLinkToMessenger", {url});
}

void AndroidShareHelper::ShareToOthers(const std::string& url) {
    ensureAndroidShareHelperClassCreated();
    Engine::AndroidBridge::Current().CallStaticVoid(*nativeAndroidShareHelper, "shareLinkToOthers", {url});
}

}  // namespace ZendrikSDK::GameSupport
