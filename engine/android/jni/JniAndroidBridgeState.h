#pragma once
#include <jni.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/android/JniAndroidBridge.h"
#include "engine/android/jni/JniBoxing.h"
#include "engine/android/jni/JniRefTable.h"
#include "engine/android/jni/JniReflection.h"
#include "engine/android/jni/JniThreadEnv.h"

namespace Engine {

/// What a JniAndroidBridge holds and does: the class loader, the caches of
/// classes and method ids, the calls themselves and the proxies' native side.
/// Shared with proxy calls in flight, so it outlives its bridge until they end.
struct JniAndroidBridge::State {
    JavaVM* vm = nullptr;
    std::unique_ptr<JniRefTable> refs;
    std::unique_ptr<JniReflection> reflection;
    std::unique_ptr<JniBoxing> boxing;
    jobject loader = nullptr;
    jmethodID loadClass = nullptr;
    JavaRef activity;
    jclass classClass = nullptr;
    jclass proxyClass = nullptr;
    jmethodID newProxyInstance = nullptr;
    jclass handlerClass = nullptr;
    jmethodID handlerInit = nullptr;

    std::mutex mutex;  // guards the two caches
    std::map<std::string, JavaRef> classes;
    std::map<std::string, jmethodID> methods;

    State(JavaVM* javaVm, jobject activityObject);
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    /// The env of this thread when the bridge is usable, else nullptr.
    JNIEnv* Env() const { return refs ? JniThreadEnv::Get(vm) : nullptr; }
    jclass SystemClass(JNIEnv* env, const char* name);
    void SetUpLoader(JNIEnv* env, jobject activityObject);
    void SetUpProxies(JNIEnv* env);
    JavaRef LoadClass(JNIEnv* env, const std::string& className);
    jmethodID Resolve(JNIEnv* env, jclass javaClass, const std::string& key, const std::string& method,
                      const std::string& signature, bool isStatic, const std::vector<JavaValue>& args,
                      const std::vector<jobject>& objects, JavaType returns);
    JavaValue Invoke(bool isStatic, const JavaRef& target, const std::string& method, JavaType returns,
                     const std::vector<JavaValue>& args);
    JavaValue Result(JNIEnv* env, bool isStatic, jobject target, jmethodID id, JavaType returns, const jvalue* values);

    /// A developer log warning, prefixed with the bridge's name.
    static void Warn(const std::string& message);
    /// NativeInvocationHandler.nativeInvoke: a call on a proxy, on the Java caller's thread.
    static jobject JNICALL NativeInvoke(JNIEnv* env, jclass, jlong handle, jstring method, jobjectArray args);
};

}  // namespace Engine
