#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Engine {

/// A handle to a Java class, object, activity or proxy on the far side of the
/// bridge. `id` 0 is Java's null. `className` is what the handle is an
/// instance of (for a class handle: the class itself).
struct JavaRef {
    std::uint64_t id = 0;
    std::string className;

    bool IsNull() const { return id == 0; }
    bool operator==(const JavaRef&) const = default;
};

/// One argument or result crossing the bridge; nullptr is Java's null.
using JavaValue = std::variant<std::nullptr_t, bool, std::int32_t, std::int64_t, double, std::string, JavaRef>;

/// The Java type a call returns (its JNI signature's return letter).
enum class JavaType { Void, Boolean, Int, Long, Double, String, Object };

/// Text for log lines and journals: true, 42, "text", null, <class#id>.
std::string JavaValueText(const JavaValue& value);

/// What a call returning `type` answers when it cannot be made: false, 0,
/// 0.0, or null (also for Void).
JavaValue JavaZeroValue(JavaType type);

/// The engine's door to the Java side of an Android build: class handles,
/// static and instance calls, the current activity and callback proxies.
/// Calls are synchronous on the calling thread.
///
/// Every call answers: a call that cannot be made (no such class or method,
/// a Java exception, a result of another type) gives the return type's
/// zero value (false, 0, 0.0, null) and a developer log line; it never
/// throws. On Android the bridge is backed by JNI (docs/android.md); on
/// desktop a recording fake stands in (Platform::RecordingAndroidBridge).
class AndroidBridge {
public:
    /// (method name, arguments) of a call into a proxy; its answer goes back
    /// to Java as the method's result.
    using ProxyHandler = std::function<JavaValue(const std::string& method, const std::vector<JavaValue>& args)>;

    virtual ~AndroidBridge() = default;

    /// A handle to the class, or a null handle when it is not there.
    virtual JavaRef FindClass(const std::string& className) = 0;
    /// The activity the app runs in (SDL's activity on Android).
    virtual JavaRef CurrentActivity() = 0;
    virtual JavaValue CallStatic(const JavaRef& javaClass, const std::string& method, JavaType returns,
                                 const std::vector<JavaValue>& args) = 0;
    virtual JavaValue Call(const JavaRef& object, const std::string& method, JavaType returns,
                           const std::vector<JavaValue>& args) = 0;
    /// An object implementing the Java interface `interfaceName` whose
    /// method calls arrive at `handler` (on the Java caller's thread).
    virtual JavaRef CreateProxy(const std::string& interfaceName, ProxyHandler handler) = 0;

    // Typed forms: the zero value when the answer has another type.
    bool CallStaticBool(const JavaRef& javaClass, const std::string& method, const std::vector<JavaValue>& args = {});
    std::int32_t CallStaticInt(const JavaRef& javaClass, const std::string& method,
                               const std::vector<JavaValue>& args = {});
    std::int64_t CallStaticLong(const JavaRef& javaClass, const std::string& method,
                                const std::vector<JavaValue>& args = {});
    /// nullopt for Java's null.
    std::optional<std::string> CallStaticString(const JavaRef& javaClass, const std::string& method,
                                                const std::vector<JavaValue>& args = {});
    JavaRef CallStaticObject(const JavaRef& javaClass, const std::string& method,
                             const std::vector<JavaValue>& args = {});
    void CallStaticVoid(const JavaRef& javaClass, const std::string& method, const std::vector<JavaValue>& args = {});
    std::optional<std::string> CallString(const JavaRef& object, const std::string& method,
                                          const std::vector<JavaValue>& args = {});

    /// The bridge in use: the installed one, else a bridge with nothing on
    /// the far side (every call logs and answers the zero value).
    static AndroidBridge& Current();
    /// Installs `bridge` (not owned; nullptr goes back to the empty one).
    static void Install(AndroidBridge* bridge);
};

}  // namespace Engine
