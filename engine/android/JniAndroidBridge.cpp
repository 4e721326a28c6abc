/*
 * Puts the bridge's public calls on top of a State, which does the JNI work. Static and instance
 * calls go to the same State::Invoke, told apart by a flag. A proxy joins the two sides by a
 * number: the C++ handler is registered under it, a Java handler object carries it, and
 * State::NativeInvoke uses it to find the handler again. The State is shared, so a proxy call
 * still running when the bridge is destroyed can finish with it.
 */
#include "engine/android/JniAndroidBridge.h"

#include <jni.h>

#include <optional>
#include <utility>

#include "engine/android/jni/JniAndroidBridgeState.h"
#include "engine/android/jni/JniException.h"
#include "engine/android/jni/JniLocalFrame.h"
#include "engine/android/jni/JniProxyRegistry.h"

#ifdef __ANDROID__
#include <SDL_system.h>
#endif

namespace Engine {

JniAndroidBridge::JniAndroidBridge(JavaVM* vm, jobject activity) : state(std::make_shared<State>(vm, activity)) {}

JniAndroidBridge::~JniAndroidBridge() {
    // Registry entries carry the State as their owner, so they go first; otherwise dropping the
    // pointer below would not be enough to release it.
    JniProxyRegistry::RemoveOwner(state.get());
    state.reset();  // the last call in flight, if any, releases the refs
}

#ifdef __ANDROID__
std::unique_ptr<JniAndroidBridge> JniAndroidBridge::FromSdl() {
    auto* env = static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv());
    JavaVM* vm = nullptr;
    if (env == nullptr || env->GetJavaVM(&vm) != JNI_OK) return std::make_unique<JniAndroidBridge>(nullptr, nullptr);
    auto activity = static_cast<jobject>(SDL_AndroidGetActivity());  // a local ref: the bridge takes its own
    auto bridge = std::make_unique<JniAndroidBridge>(vm, activity);
    if (activity != nullptr) env->DeleteLocalRef(activity);
    return bridge;
}
#endif

bool JniAndroidBridge::ProxiesAvailable() const { return state->handlerClass != nullptr; }

std::size_t JniAndroidBridge::HeldRefCount() const { return state->refs ? state->refs->Count() : 0; }

JavaRef JniAndroidBridge::FindClass(const std::string& className) {
    JNIEnv* env = state->Env();
    return env != nullptr ? state->LoadClass(env, className) : JavaRef{};
}

JavaRef JniAndroidBridge::CurrentActivity() { return state->activity; }

JavaValue JniAndroidBridge::CallStatic(const JavaRef& javaClass, const std::string& method, JavaType returns,
                                       const std::vector<JavaValue>& args) {
    return state->Invoke(true, javaClass, method, returns, args);
}

JavaValue JniAndroidBridge::Call(const JavaRef& object, const std::string& method, JavaType returns,
                                 const std::vector<JavaValue>& args) {
    return state->Invoke(false, object, method, returns, args);
}

JavaRef JniAndroidBridge::CreateProxy(const std::string& interfaceName, ProxyHandler handler) {
    // SetUpProxies stores the handler class last, so passing this check also means that the
    // loader, the Proxy class and newProxyInstance are there.
    if (!ProxiesAvailable()) {
        State::Warn("no proxy of " + interfaceName + ": " + HANDLER_CLASS + " is not there");
        return {};
    }
    const JavaRef iface = FindClass(interfaceName);
    JNIEnv* env = state->Env();
    const auto held = iface.IsNull() || env == nullptr ? std::nullopt : state->refs->Find(iface.id);
    if (!held) return {};  // not found: logged
    JniLocalFrame frame(env, 8);
    if (!frame.Pushed()) return {};
    // Registered first because the Java object is built around the number; a failure below takes
    // the entry out again. Each step runs only if the one before gave an object, so no JNI call
    // follows a pending exception and one check covers all three.
    const std::int64_t handle = JniProxyRegistry::Add(state, std::move(handler));
    jobject invocationHandler = env->NewObject(state->handlerClass, state->handlerInit, static_cast<jlong>(handle));
    jobjectArray interfaces =
        invocationHandler != nullptr ? env->NewObjectArray(1, state->classClass, held->ref) : nullptr;
    jobject proxy = interfaces != nullptr ? env->CallStaticObjectMethod(state->proxyClass, state->newProxyInstance,
                                                                        state->loader, interfaces, invocationHandler)
                                          : nullptr;
    if (auto thrown = JniException::Take(env); thrown || proxy == nullptr) {
        JniProxyRegistry::Remove(handle);
        State::Warn("no proxy of " + interfaceName + " (" + thrown.value_or("not made") + ")");
        return {};
    }
    // Recorded under the interface's name and not the generated class's, so Invoke describes the
    // proxy by its interface when it is passed as an argument.
    return state->refs->Adopt(env, proxy, interfaceName, false);
}

}  // namespace Engine
