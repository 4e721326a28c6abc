#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "engine/android/AndroidBridge.h"

namespace ZendrikSDK::Core {

/// The SDK's core object, one per process: the device identifier of the
/// native identity plugin and the device's up-time.
class ZendrikSDK {
public:
    static constexpr const char* IDENTIFIER_PLUGIN_CLASS = "com.zendrik.core.ZendrikIdentifier";
    static constexpr const char* SYSTEM_CLOCK_CLASS = "android.os.SystemClock";

    /// Makes sure the instance exists (run once after the first scene loaded).
    static void Init();
    /// The instance, created on first use under `instanceLock`.
    static ZendrikSDK& Instance();

    /// On Android: the plugin's getInstance().getDeviceIdSync(), cached.
    /// Elsewhere the cached value (nullopt).
    std::optional<std::string> DeviceId();
    /// Milliseconds since boot (deep sleep included) / 1000, truncated.
    std::int64_t UpTimeSeconds();

private:
    ZendrikSDK() = default;

    static inline std::mutex instanceLock;
    static inline std::atomic<ZendrikSDK*> instance{nullptr};

    std::mutex fieldsLock;  // the cached fields may be read from any thread
    std::optional<std::string> deviceId;
    std::optional<Engine::JavaRef> systemClock;
};

}  // namespace ZendrikSDK::Core
