/*
 * Asks static methods of the plugin class whether each app is installed. Both queries first make
 * sure the class handle is cached, because they dereference it unchecked; the answers themselves
 * are asked for anew each time.
 */
#include "services/gamesupport/AndroidHelper.h"

namespace ZendrikSDK::GameSupport {

void AndroidHelper::ensureAndroidHelperClassCreated() {
    if (!nativeAndroidHelper) nativeAndroidHelper = Engine::AndroidBridge::Current().FindClass(PLUGIN_CLASS);
}

bool AndroidHelper::IsFBInstalled() {
    ensureAndroidHelperClassCreated();
    return Engine::AndroidBridge::Current().CallStaticBool(*nativeAndroidHelper, "isFBInstalled");
}

bool AndroidHelper::IsFBMessengerInstalled() {
    ensureAndroidHelperClassCreated();
    return Engine::AndroidBridge::Current().CallStaticBool(*nativeAndroidHelper, "isFBMessengerInstalled");
}

}  // namespace ZendrikSDK::GameSupport
