#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/android/AndroidBridge.h"

namespace Platform {

/// The desktop stand-in for the Java side: every call is journalled (class,
/// method, arguments) and answered from a table the tests set. A call with no
/// answer set gives the return type's zero value (false, 0, 0.0, null) with a
/// developer log line. Every class is found; the activity is an object of
/// ACTIVITY_CLASS. Thread-safe.
class RecordingAndroidBridge final : public Engine::AndroidBridge {
public:
    static constexpr const char* ACTIVITY_CLASS = "org.libsdl.app.SDLActivity";

    struct Entry {
        enum class Kind { FindClass, Static, Instance, CreateProxy };
        Kind kind = Kind::Static;
        std::string className;  // the class called, or the object's class
        std::string method;     // empty for FindClass / CreateProxy
        std::vector<Engine::JavaValue> args;

        bool operator==(const Entry&) const = default;
    };

    /// The answer to `className`.`method` from now on (static or instance).
    void SetAnswer(const std::string& className, const std::string& method, Engine::JavaValue answer);
    /// An object handle of `className`, for answers that return objects.
    Engine::JavaRef MakeObject(const std::string& className);

    /// Every call so far, in order.
    std::vector<Entry> Journal() const;
    /// Static and instance calls only ("Class.method(args)" per line).
    std::vector<std::string> CallLines() const;
    void ClearJournal();

    /// Calls `method` on the proxy `proxy` as the Java side would; null when
    /// it is not a live proxy.
    Engine::JavaValue InvokeProxy(const Engine::JavaRef& proxy, const std::string& method,
                                  const std::vector<Engine::JavaValue>& args);

    Engine::JavaRef FindClass(const std::string& className) override;
    Engine::JavaRef CurrentActivity() override;
    Engine::JavaValue CallStatic(const Engine::JavaRef& javaClass, const std::string& method, Engine::JavaType returns,
                                 const std::vector<Engine::JavaValue>& args) override;
    Engine::JavaValue Call(const Engine::JavaRef& object, const std::string& method, Engine::JavaType returns,
                           const std::vector<Engine::JavaValue>& args) override;
    Engine::JavaRef CreateProxy(const std::string& interfaceName, ProxyHandler handler) override;

private:
    Engine::JavaValue Answer(Entry::Kind kind, const Engine::JavaRef& target, const std::string& method,
                             Engine::JavaType returns, const std::vector<Engine::JavaValue>& args);
    Engine::JavaRef Mint(const std::string& className);  // mutex held

    mutable std::mutex mutex;
    std::uint64_t nextId = 1;
    std::uint64_t activityId = 0;
    std::vector<Entry> journal;
    std::map<std::pair<std::string, std::string>, Engine::JavaValue> answers;
    std::map<std::uint64_t, ProxyHandler> proxies;
};

}  // namespace Platform
