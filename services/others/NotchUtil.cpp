/*
 * Asks the Java plugin class through the Android bridge, passing the current activity, and returns
 * its int without interpreting it.
 */
#include "services/others/NotchUtil.h"

#include "engine/android/AndroidBridge.h"

namespace ZendrikSDK::Others {

std::int32_t NotchUtil::hasDeviceNotch() {
    Engine::AndroidBridge& bridge = Engine::AndroidBridge::Current();
    const Engine::JavaRef notchClass = bridge.FindClass(PLUGIN_CLASS);
    return bridge.CallStaticInt(notchClass, "hasDeviceNotch", {bridge.CurrentActivity()});
}

}  // namespace ZendrikSDK::Others
