#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/android/AndroidBridge.h"

// jni.h's own names, declared so that this header does not pull JNI in.
#ifdef __ANDROID__
struct _JavaVM;
using JavaVM = _JavaVM;
#else
struct JavaVM_;
using JavaVM = JavaVM_;
#endif
class _jobject;
using jobject = _jobject*;

namespace Engine {

/// The Android bridge over JNI (docs/android.md). Classes are found through
/// the activity's class loader, so any thread sees the app's classes; every
/// handle is a global ref the bridge holds until it is destroyed (the same
/// object handed out again keeps its one ref). Any thread may call: one the
/// VM does not know is attached, and detached when it exits. A Java
/// exception, a missing class or a missing method is described to the
/// developer log, cleared, and answered with the zero value.
class JniAndroidBridge final : public AndroidBridge {
public:
    /// The Java class whose native method carries proxy calls to C++.
    static constexpr const char* HANDLER_CLASS = "com.zendrik.onelinepuzzle.engine.NativeInvocationHandler";

    /// `activity`: the app's activity (the bridge keeps its own ref), whose
    /// getClassLoader() finds classes; without one, the system class loader
    /// does. Construct on a thread attached to `vm`, or any thread.
    JniAndroidBridge(JavaVM* vm, jobject activity);
    ~JniAndroidBridge() override;
    JniAndroidBridge(const JniAndroidBridge&) = delete;
    JniAndroidBridge& operator=(const JniAndroidBridge&) = delete;

#ifdef __ANDROID__
    /// The bridge over SDL's VM and activity.
    static std::unique_ptr<JniAndroidBridge> FromSdl();
#endif

    /// Whether proxies can be made (the handler class was found and its
    /// native method registered).
    bool ProxiesAvailable() const;
    /// Global refs the bridge holds now: its handles and its own classes.
    std::size_t HeldRefCount() const;

    JavaRef FindClass(const std::string& className) override;
    JavaRef CurrentActivity() override;
    JavaValue CallStatic(const JavaRef& javaClass, const std::string& method, JavaType returns,
                         const std::vector<JavaValue>& args) override;
    JavaValue Call(const JavaRef& object, const std::string& method, JavaType returns,
                   const std::vector<JavaValue>& args) override;
    JavaRef CreateProxy(const std::string& interfaceName, ProxyHandler handler) override;

    struct State;

private:
    std::shared_ptr<State> state;  // shared with proxy calls in flight
};

}  // namespace Engine
