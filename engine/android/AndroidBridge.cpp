/*
 * Holds the part of the bridge that is the same whatever lies on the far side. A typed call passes
 * the matching JavaType to the virtual CallStatic or Call, then takes the expected alternative out
 * of the answer, so an implementation only has to supply the untyped calls. Current hands out the
 * installed bridge or, when there is none, a built-in one that finds no class and answers null.
 * The typed forms turn that null into false, 0, a null handle or nullopt.
 */
#include "engine/android/AndroidBridge.h"

#include <atomic>
#include <type_traits>

#include "engine/log/Debug.h"

namespace Engine {
namespace {

// The far side of a desktop build without a fake: nothing is there.
class AbsentAndroidBridge final : public AndroidBridge {
public:
    JavaRef FindClass(const std::string& className) override {
        Debug::Log("AndroidBridge: no Java side; class " + className + " not found");
        return {};
    }
    JavaRef CurrentActivity() override { return {}; }
    JavaValue CallStatic(const JavaRef& javaClass, const std::string& method, JavaType,
                         const std::vector<JavaValue>&) override {
        // Answers nullptr whatever type was asked for; As makes the typed zero of it.
        Debug::Log("AndroidBridge: no Java side; " + javaClass.className + "." + method + " answers null");
        return nullptr;
    }
    JavaValue Call(const JavaRef& object, const std::string& method, JavaType, const std::vector<JavaValue>&) override {
        Debug::Log("AndroidBridge: no Java side; " + object.className + "." + method + " answers null");
        return nullptr;
    }
    JavaRef CreateProxy(const std::string&, ProxyHandler) override { return {}; }
};

AbsentAndroidBridge absentBridge;
// Atomic, so a bridge installed on one thread is seen by calls on another. The pointer is not
// owned: the bridge must outlive its time here and any reference that Current has handed out.
std::atomic<AndroidBridge*> installed{nullptr};

// Matches the exact alternative and converts nothing: a 32-bit answer to CallStaticLong counts as
// another type, so it is logged and becomes 0. Null also gives T{}, but without a warning, as it
// is an ordinary answer.
template <class T>
T As(const JavaValue& value, const std::string& what) {
    if (const T* typed = std::get_if<T>(&value)) return *typed;
    if (!std::holds_alternative<std::nullptr_t>(value)) {
        Debug::LogWarning("AndroidBridge: " + what + " answered " + JavaValueText(value) + " of another type");
    }
    return T{};
}

}  // namespace

std::string JavaValueText(const JavaValue& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::nullptr_t>) return "null";
            else if constexpr (std::is_same_v<V, bool>) return v ? "true" : "false";
            else if constexpr (std::is_same_v<V, std::string>) return "\"" + v + "\"";
            else if constexpr (std::is_same_v<V, JavaRef>) {
                return v.IsNull() ? "null" : "<" + v.className + "#" + std::to_string(v.id) + ">";
            } else return std::to_string(v);
        },
        value);
}

// The widths are spelled out so that the variant holds the very alternative that As looks for. A
// String call answers null here, not empty text.
JavaValue JavaZeroValue(JavaType type) {
    switch (type) {
        case JavaType::Boolean: return false;
        case JavaType::Int: return std::int32_t{0};
        case JavaType::Long: return std::int64_t{0};
        case JavaType::Double: return 0.0;
        case JavaType::Void:
        case JavaType::String:
        case JavaType::Object: break;
    }
    return nullptr;
}

AndroidBridge& AndroidBridge::Current() {
    AndroidBridge* bridge = installed.load();
    return bridge != nullptr ? *bridge : absentBridge;
}

void AndroidBridge::Install(AndroidBridge* bridge) { installed.store(bridge); }

bool AndroidBridge::CallStaticBool(const JavaRef& c, const std::string& m, const std::vector<JavaValue>& a) {
    return As<bool>(CallStatic(c, m, JavaType::Boolean, a), c.className + "." + m);
}

std::int32_t AndroidBridge::CallStaticInt(const JavaRef& c, const std::string& m, const std::vector<JavaValue>& a) {
    return As<std::int32_t>(CallStatic(c, m, JavaType::Int, a), c.className + "." + m);
}

std::int64_t AndroidBridge::CallStaticLong(const JavaRef& c, const std::string& m, const std::vector<JavaValue>& a) {
    return As<std::int64_t>(CallStatic(c, m, JavaType::Long, a), c.className + "." + m);
}

// Null and an answer of another type both give nullopt, which keeps them apart from an empty
// string. As is called only for its warning about a wrong type; its result is dropped.
std::optional<std::string> AndroidBridge::CallStaticString(const JavaRef& c, const std::string& m,
                                                           const std::vector<JavaValue>& a) {
    const JavaValue answer = CallStatic(c, m, JavaType::String, a);
    if (const auto* text = std::get_if<std::string>(&answer)) return *text;
    As<std::string>(answer, c.className + "." + m);
    return std::nullopt;
}

JavaRef AndroidBridge::CallStaticObject(const JavaRef& c, const std::string& m, const std::vector<JavaValue>& a) {
    return As<JavaRef>(CallStatic(c, m, JavaType::Object, a), c.className + "." + m);
}

void AndroidBridge::CallStaticVoid(const JavaRef& c, const std::string& m, const std::vector<JavaValue>& a) {
    CallStatic(c, m, JavaType::Void, a);
}

std::optional<std::string> AndroidBridge::CallString(const JavaRef& o, const std::string& m,
                                                     const std::vector<JavaValue>& a) {
    const JavaValue answer = Call(o, m, JavaType::String, a);
    if (const auto* text = std::get_if<std::string>(&answer)) return *text;
    As<std::string>(answer, o.className + "." + m);
    return std::nullopt;
}

}  // namespace Engine
