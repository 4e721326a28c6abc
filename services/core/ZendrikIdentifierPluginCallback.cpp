/*
 * Turns calls arriving at a Java proxy into a call of the stored C++ action. The proxy passes
 * every method name to OnProxyCall, which lets one through after checking its arguments; each path
 * answers Java with null.
 */
#include "services/core/ZendrikIdentifierPluginCallback.h"

#include "engine/log/Debug.h"

namespace ZendrikSDK::Core {

Engine::JavaRef ZendrikIdentifierPluginCallback::CreateProxy() {
    return Engine::AndroidBridge::Current().CreateProxy(
        LISTENER_INTERFACE, [this](const std::string& method, const std::vector<Engine::JavaValue>& args) {
            return OnProxyCall(method, args);
        });
}

Engine::JavaValue ZendrikIdentifierPluginCallback::OnProxyCall(const std::string& method,
                                                               const std::vector<Engine::JavaValue>& args) {
    if (method != "onDeviceIdSuccess") {
        Engine::Debug::Log("ZendrikIdentifierPluginCallback: " + method + " ignored");
        return nullptr;
    }
    // Stays null unless there is exactly one argument and it holds a string, so the variant is
    // never read as the wrong type.
    const std::string* id = args.size() == 1 ? std::get_if<std::string>(&args[0]) : nullptr;
    if (id == nullptr) {
        Engine::Debug::LogWarning("ZendrikIdentifierPluginCallback: onDeviceIdSuccess without one text argument");
        return nullptr;
    }
    onDeviceIdSuccess(*id);
    return nullptr;
}

void ZendrikIdentifierPluginCallback::onDeviceIdSuccess(const std::string& deviceId) {
    // Calling an empty std::function would throw std::bad_function_call.
    if (_action) _action(deviceId);
}

}  // namespace ZendrikSDK::Core
