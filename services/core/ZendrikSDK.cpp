/*
 * Creates the process-wide object on first use and answers device queries through the Android
 * bridge. The class handle and device id are fetched lazily and cached under one lock.
 */
#include "services/core/ZendrikSDK.h"

#include "engine/app/Application.h"

namespace ZendrikSDK::Core {

void ZendrikSDK::Init() { Instance(); }

ZendrikSDK& ZendrikSDK::Instance() {
    // Pairs with the release store below, so a thread that sees the pointer also sees the finished
    // object.
    if (ZendrikSDK* existing = instance.load(std::memory_order_acquire)) return *existing;
    std::lock_guard lock(instanceLock);
    // Another thread may have created it while this one waited for the lock.
    if (ZendrikSDK* existing = instance.load(std::memory_order_relaxed)) return *existing;
    // Lives for the process, as a static facade would.
    auto* created = new ZendrikSDK();
    instance.store(created, std::memory_order_release);
    return *created;
}

std::optional<std::string> ZendrikSDK::DeviceId() {
    // Held across the plugin call, so threads asking at the same time wait for one answer.
    std::lock_guard lock(fieldsLock);
    if (!deviceId && Engine::Application::IsAndroid()) {
        Engine::AndroidBridge& bridge = Engine::AndroidBridge::Current();
        const Engine::JavaRef plugin =
            bridge.CallStaticObject(bridge.FindClass(IDENTIFIER_PLUGIN_CLASS), "getInstance");
        deviceId = bridge.CallString(plugin, "getDeviceIdSync");
    }
    return deviceId;
}

std::int64_t ZendrikSDK::UpTimeSeconds() {
    Engine::JavaRef clock;
    {
        std::lock_guard lock(fieldsLock);
        if (!systemClock) systemClock = Engine::AndroidBridge::Current().FindClass(SYSTEM_CLOCK_CLASS);
        // Copied under the lock, so the Java call below runs without holding it.
        clock = *systemClock;
    }
    return Engine::AndroidBridge::Current().CallStaticLong(clock, "elapsedRealtime") / 1000;
}

}  // namespace ZendrikSDK::Core
