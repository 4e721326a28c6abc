/*
 * Asks two Java singletons one question each through the current bridge: find the class, get the
 * instance from its static getInstance, then call it. No handle is kept between calls.
 */
#include "tests/androidvm/SdkAndroidCalls.h"

#include "engine/android/AndroidBridge.h"
#include "services/core/ZendrikSDK.h"

namespace AndroidVmTest {

using Engine::AndroidBridge;
using Engine::JavaRef;
using Engine::JavaValue;

std::optional<std::string> SdkAndroidCalls::DeviceId() {
    AndroidBridge& bridge = AndroidBridge::Current();
    const JavaRef plugin =
        bridge.CallStaticObject(bridge.FindClass(ZendrikSDK::Core::ZendrikSDK::IDENTIFIER_PLUGIN_CLASS), "getInstance");
    return bridge.CallString(plugin, "getDeviceIdSync");
}

std::optional<int> SdkAndroidCalls::PlayServicesCode() {
    AndroidBridge& java = AndroidBridge::Current();
    const JavaRef availability =
        java.CallStaticObject(java.FindClass("com.google.android.gms.common.GoogleApiAvailability"), "getInstance");
    // An empty result keeps "no answer" apart from code 0, which Play services uses for success.
    if (availability.IsNull()) return std::nullopt;
    const JavaValue code =
        java.Call(availability, "isGooglePlayServicesAvailable", Engine::JavaType::Int, {java.CurrentActivity()});
    // If the answer holds some other kind of value, get_if gives null and the result is empty.
    if (const auto* value = std::get_if<std::int32_t>(&code)) return *value;
    return std::nullopt;
}

}  // namespace AndroidVmTest
