#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "engine/android/AndroidBridge.h"

namespace AndroidVmTest {

/// Passes every call to `inner` and keeps a line per call in the recording
/// fake's terms (kind, class, method, arguments), with handles shown by
/// their class only, so that journals of two bridges compare.
class JournalingAndroidBridge final : public Engine::AndroidBridge {
public:
    explicit JournalingAndroidBridge(Engine::AndroidBridge& inner) : inner(inner) {}

    std::vector<std::string> Lines() const;

    Engine::JavaRef FindClass(const std::string& className) override;
    Engine::JavaRef CurrentActivity() override { return inner.CurrentActivity(); }
    Engine::JavaValue CallStatic(const Engine::JavaRef& javaClass, const std::string& method, Engine::JavaType returns,
                                 const std::vector<Engine::JavaValue>& args) override;
    Engine::JavaValue Call(const Engine::JavaRef& object, const std::string& method, Engine::JavaType returns,
                           const std::vector<Engine::JavaValue>& args) override;
    Engine::JavaRef CreateProxy(const std::string& interfaceName, ProxyHandler handler) override;

    /// A line as the journal shows it.
    static std::string Line(const std::string& kind, const std::string& className, const std::string& method,
                            const std::vector<Engine::JavaValue>& args);

private:
    void Add(std::string line);

    Engine::AndroidBridge& inner;
    mutable std::mutex mutex;
    std::vector<std::string> lines;
};

}  // namespace AndroidVmTest
