#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/android/AndroidBridge.h"

namespace ZendrikSDK::Core {

using OnFetchDeviceIdSuccess = std::function<void(std::string deviceId)>;

/// Receives the identity plugin's "onDeviceIdSuccess" through a proxy that
/// implements LISTENER_INTERFACE, and hands the id to `_action`.
class ZendrikIdentifierPluginCallback {
public:
    static constexpr const char* LISTENER_INTERFACE = "com.zendrik.core.ZendrikIdentifier$IdentifierListener";

    explicit ZendrikIdentifierPluginCallback(OnFetchDeviceIdSuccess action) : _action(std::move(action)) {}

    /// A Java proxy whose calls arrive here; it refers to this object, which
    /// must outlive it.
    Engine::JavaRef CreateProxy();
    /// One call from the Java side.
    Engine::JavaValue OnProxyCall(const std::string& method, const std::vector<Engine::JavaValue>& args);

    void onDeviceIdSuccess(const std::string& deviceId);

    OnFetchDeviceIdSuccess _action;
};

}  // namespace ZendrikSDK::Core
