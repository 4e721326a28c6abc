/*
 * Does the bridge's JNI work over one table of global refs, in which each handle is found by its
 * id. The constructor sets up the class loader first and the proxy support after it, because the
 * handler class is itself found through that loader. A call from C++ runs through Invoke: look up
 * the target, convert the arguments, resolve the method, call it, then turn the answer or the
 * exception into a JavaValue. A call from Java comes in through NativeInvoke and takes the
 * opposite way. The mutex guards the class and method caches and is not held while JNI is called.
 */
#include "engine/android/jni/JniAndroidBridgeState.h"

#include <exception>
#include <optional>
#include <utility>

#include "engine/android/jni/JniException.h"
#include "engine/android/jni/JniLocalFrame.h"
#include "engine/android/jni/JniProxyRegistry.h"
#include "engine/android/jni/JniSignature.h"
#include "engine/android/jni/JniText.h"
#include "engine/android/jni/JniThreadEnv.h"
#include "engine/log/Debug.h"

namespace Engine {

namespace {

constexpr const char* LOG_PREFIX = "JniAndroidBridge: ";
// The number, the method's name and its arguments, returning an object. It must agree with the
// parameters of NativeInvoke after env and the class, as the VM calls the function by this
// description.
constexpr const char* NATIVE_INVOKE_SIGNATURE = "(JLjava/lang/String;[Ljava/lang/Object;)Ljava/lang/Object;";

}  // namespace

void JniAndroidBridge::State::Warn(const std::string& message) { Debug::LogWarning(LOG_PREFIX + message); }

jobject JNICALL JniAndroidBridge::State::NativeInvoke(JNIEnv* env, jclass, jlong handle, jstring method,
                                                      jobjectArray args) {
    const std::string name = JniText::FromJava(env, method).value_or("");
    const std::optional<JniProxyRegistry::Entry> entry = JniProxyRegistry::Find(handle);
    if (!entry || !entry->handler) {
        Warn("proxy call " + name + " for a handler that is gone; answers null");
        return nullptr;
    }
    // The entry is this call's own copy and keeps the State alive until the function returns, even
    // if the bridge is destroyed while the handler runs. That is why the refs can still be used
    // for boxing the answer.
    auto* state = static_cast<JniAndroidBridge::State*>(entry->owner.get());
    std::vector<JavaValue> values;
    const jsize count = args != nullptr ? env->GetArrayLength(args) : 0;
    for (jsize i = 0; i < count; ++i) {
        jobject arg = env->GetObjectArrayElement(args, i);
        values.push_back(state->boxing->Unbox(env, arg, *state->refs, *state->reflection));
        // Dropped one by one, so a long argument list does not fill the VM's table of local refs.
        if (arg != nullptr) env->DeleteLocalRef(arg);
    }
    // Stays null when the handler throws, so Java gets null for a failed call.
    JavaValue answer = nullptr;
    try {
        answer = entry->handler(name, values);
    } catch (const std::exception& error) {  // never across the VM's frames
        Debug::LogError(LOG_PREFIX + std::string("proxy handler for ") + name + " threw " + error.what());
    } catch (...) {
        Debug::LogError(LOG_PREFIX + std::string("proxy handler for ") + name + " threw");
    }
    if (env->ExceptionCheck()) {
        // A nested bridge call leaves nothing pending; anything left is not this caller's to see.
        env->ExceptionClear();
    }
    return state->boxing->Box(env, answer, *state->refs);
}

// Without a VM this stops before refs is made. A null refs is thus the sign of a bridge that never
// started, and the destructor and HeldRefCount test for it.
JniAndroidBridge::State::State(JavaVM* javaVm, jobject activityObject) : vm(javaVm) {
    JNIEnv* env = JniThreadEnv::Get(vm);
    if (env == nullptr) {
        Debug::LogError(std::string(LOG_PREFIX) + "no VM; every call answers the zero value");
        return;
    }
    refs = std::make_unique<JniRefTable>(env);
    reflection = std::make_unique<JniReflection>(env, *refs);
    boxing = std::make_unique<JniBoxing>(env, *refs);
    classClass = SystemClass(env, "java/lang/Class");
    SetUpLoader(env, activityObject);
    SetUpProxies(env);
}

JniAndroidBridge::State::~State() {
    // Runs on whichever thread drops the last share, which may be a Java thread at the end of a
    // proxy call. The env is therefore asked for anew: a JNIEnv is valid only on its own thread.
    if (!refs) return;
    if (JNIEnv* env = JniThreadEnv::Get(vm)) refs->ReleaseAll(env);
}

// For the platform's own classes, named with slashes as JNI's FindClass wants them; the app's
// classes go through LoadClass. The local ref is deleted by hand because the constructor calls
// this outside any local frame.
jclass JniAndroidBridge::State::SystemClass(JNIEnv* env, const char* name) {
    jclass local = env->FindClass(name);
    if (local == nullptr) {
        Warn(std::string("system class ") + name + " missing: " + JniException::Take(env).value_or("?"));
        return nullptr;
    }
    auto global = static_cast<jclass>(refs->HoldInternal(env, local));
    env->DeleteLocalRef(local);
    return global;
}

void JniAndroidBridge::State::SetUpLoader(JNIEnv* env, jobject activityObject) {
    JniLocalFrame frame(env, 16);
    jobject localLoader = nullptr;
    if (activityObject != nullptr) {
        activity = refs->Adopt(env, activityObject, reflection->ObjectClassName(env, activityObject), false);
        jclass activityClass = env->GetObjectClass(activityObject);
        jmethodID getClassLoader = env->GetMethodID(activityClass, "getClassLoader", "()Ljava/lang/ClassLoader;");
        if (getClassLoader != nullptr) localLoader = env->CallObjectMethod(activityObject, getClassLoader);
        if (auto thrown = JniException::Take(env)) Warn("the activity gives no class loader: " + *thrown);
    }
    jclass loaderClass = env->FindClass("java/lang/ClassLoader");
    if (loaderClass == nullptr) {
        Warn("no java.lang.ClassLoader: " + JniException::Take(env).value_or("?"));
        return;
    }
    // Reached without an activity, and also when the activity threw or gave null. App classes may
    // then be out of reach, but platform classes can still be loaded.
    if (localLoader == nullptr) {
        jmethodID system = env->GetStaticMethodID(loaderClass, "getSystemClassLoader", "()Ljava/lang/ClassLoader;");
        if (system != nullptr) localLoader = env->CallStaticObjectMethod(loaderClass, system);
        if (auto thrown = JniException::Take(env)) Warn("no system class loader: " + *thrown);
    }
    loadClass = env->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
    if (auto thrown = JniException::Take(env)) Warn("no ClassLoader.loadClass: " + *thrown);
    // Made global here because localLoader ends with the frame, while later calls need the loader
    // on other threads too.
    loader = refs->HoldInternal(env, localLoader);
}

void JniAndroidBridge::State::SetUpProxies(JNIEnv* env) {
    proxyClass = SystemClass(env, "java/lang/reflect/Proxy");
    if (proxyClass == nullptr) return;
    newProxyInstance = env->GetStaticMethodID(
        proxyClass, "newProxyInstance",
        "(Ljava/lang/ClassLoader;[Ljava/lang/Class;Ljava/lang/reflect/InvocationHandler;)Ljava/lang/Object;");
    if (auto thrown = JniException::Take(env)) {
        Warn("no Proxy.newProxyInstance: " + *thrown);
        return;
    }
    if (loader == nullptr || loadClass == nullptr) return;
    JniLocalFrame frame(env, 8);
    jstring name = JniText::ToJava(env, HANDLER_CLASS);
    jobject found = name != nullptr ? env->CallObjectMethod(loader, loadClass, name) : nullptr;
    if (auto thrown = JniException::Take(env)) {
        Warn(std::string("no proxies: ") + HANDLER_CLASS + " not found (" + *thrown + ")");
        return;
    }
    auto javaClass = static_cast<jclass>(found);
    // Ties the Java method nativeInvoke to NativeInvoke above. This has to happen before any
    // handler object is used, as Java would otherwise find no code behind the method.
    const JNINativeMethod native{const_cast<char*>("nativeInvoke"), const_cast<char*>(NATIVE_INVOKE_SIGNATURE),
                                 reinterpret_cast<void*>(&NativeInvoke)};
    const bool registered = env->RegisterNatives(javaClass, &native, 1) == 0;
    jmethodID init = env->GetMethodID(javaClass, "<init>", "(J)V");
    if (auto thrown = JniException::Take(env); thrown || !registered || init == nullptr) {
        Warn(std::string("no proxies: ") + HANDLER_CLASS + " takes no native nativeInvoke" + NATIVE_INVOKE_SIGNATURE +
             " or constructor (long)" + (thrown ? " (" + *thrown + ")" : ""));
        return;
    }
    // Set only once everything else has worked, because ProxiesAvailable reads it as the sign that
    // proxies can be made.
    handlerClass = static_cast<jclass>(refs->HoldInternal(env, javaClass));
    handlerInit = init;
}

// Takes names with dots, as ClassLoader.loadClass does. Only classes that were found are cached,
// so a missing one is asked for, and logged, again on the next call.
JavaRef JniAndroidBridge::State::LoadClass(JNIEnv* env, const std::string& className) {
    {
        std::lock_guard lock(mutex);
        if (const auto found = classes.find(className); found != classes.end()) return found->second;
    }
    if (loader == nullptr || loadClass == nullptr) {
        Warn("no class loader; class " + className + " not found");
        return {};
    }
    JniLocalFrame frame(env, 8);
    if (!frame.Pushed()) return {};
    jstring name = JniText::ToJava(env, className);
    jobject found = name != nullptr ? env->CallObjectMethod(loader, loadClass, name) : nullptr;
    if (auto thrown = JniException::Take(env)) {
        Warn("class " + className + " not found (" + *thrown + ")");
        return {};
    }
    const JavaRef ref = refs->Adopt(env, found, className, true);
    if (ref.IsNull()) return {};
    // The lock was open during loading, so another thread may have stored the class meanwhile.
    // emplace keeps the first entry, and both threads return that one.
    std::lock_guard lock(mutex);
    return classes.emplace(className, ref).first->second;
}

// Tries the exact signature first, since that needs no reflection. JNI matches declared types to
// the letter, so passing the activity to a method that takes android.content.Context misses, as
// the descriptor names the activity's own class; the search by reflection then looks for a method
// that fits. The id found either way is cached under the key, while a miss is not.
jmethodID JniAndroidBridge::State::Resolve(JNIEnv* env, jclass javaClass, const std::string& key,
                                           const std::string& method, const std::string& signature, bool isStatic,
                                           const std::vector<JavaValue>& args, const std::vector<jobject>& objects,
                                           JavaType returns) {
    {
        std::lock_guard lock(mutex);
        if (const auto found = methods.find(key); found != methods.end()) return found->second;
    }
    jmethodID id = isStatic ? env->GetStaticMethodID(javaClass, method.c_str(), signature.c_str())
                            : env->GetMethodID(javaClass, method.c_str(), signature.c_str());
    if (env->ExceptionCheck()) {
        env->ExceptionClear();  // NoSuchMethodError of the exact form: look wider
        id = nullptr;
    }
    if (id == nullptr) id = reflection->Find(env, javaClass, method, isStatic, args, objects, returns);
    if (id == nullptr) return nullptr;
    std::lock_guard lock(mutex);
    methods.emplace(key, id);
    return id;
}

// Only makes the call. If Java threw, the value returned here means nothing, and the exception
// stays pending for Invoke, which must check for it before using the answer.
JavaValue JniAndroidBridge::State::Result(JNIEnv* env, bool isStatic, jobject target, jmethodID id, JavaType returns,
                                          const jvalue* values) {
    auto javaClass = static_cast<jclass>(target);
    switch (returns) {
        case JavaType::Void:
            isStatic ? env->CallStaticVoidMethodA(javaClass, id, values) : env->CallVoidMethodA(target, id, values);
            return nullptr;
        case JavaType::Boolean:
            return (isStatic ? env->CallStaticBooleanMethodA(javaClass, id, values)
                             : env->CallBooleanMethodA(target, id, values)) == JNI_TRUE;
        case JavaType::Int:
            return std::int32_t{isStatic ? env->CallStaticIntMethodA(javaClass, id, values)
                                         : env->CallIntMethodA(target, id, values)};
        case JavaType::Long:
            return std::int64_t{isStatic ? env->CallStaticLongMethodA(javaClass, id, values)
                                         : env->CallLongMethodA(target, id, values)};
        case JavaType::Double:
            return double{isStatic ? env->CallStaticDoubleMethodA(javaClass, id, values)
                                   : env->CallDoubleMethodA(target, id, values)};
        case JavaType::String:
        case JavaType::Object: break;
    }
    jobject answer =
        isStatic ? env->CallStaticObjectMethodA(javaClass, id, values) : env->CallObjectMethodA(target, id, values);
    // With an exception pending, reading the text or adopting the object would be a forbidden JNI
    // call, so this leaves first.
    if (env->ExceptionCheck() || answer == nullptr) return nullptr;
    if (returns == JavaType::String) {
        if (auto text = JniText::FromJava(env, static_cast<jstring>(answer))) return *text;
        return nullptr;
    }
    // The handle gets the object's run-time class name, which may be a subclass of the type the
    // method declares.
    const JavaRef ref = refs->Adopt(env, answer, reflection->ObjectClassName(env, answer), false);
    if (ref.IsNull()) return nullptr;
    return ref;
}

JavaValue JniAndroidBridge::State::Invoke(bool isStatic, const JavaRef& target, const std::string& method,
                                          JavaType returns, const std::vector<JavaValue>& args) {
    const std::string what = target.className + "." + method;
    const JavaValue zero = JavaZeroValue(returns);
    const std::string answersZero = "; answers " + JavaValueText(zero);
    JNIEnv* env = Env();
    if (env == nullptr) return zero;
    // Goes by the id alone, so a className altered in the caller's copy changes the log text but
    // not the object that is called.
    const std::optional<JniRefTable::Held> held = target.IsNull() ? std::nullopt : refs->Find(target.id);
    if (!held) {
        Warn(what + " called on " + (target.IsNull() ? "null" : "a handle this bridge did not make") + answersZero);
        return zero;
    }
    // This also rules out calling the methods of java.lang.Class, such as getName, on a class
    // handle.
    if (isStatic != held->isClass) {
        Warn(what + (isStatic ? ": a static call needs a class handle" : ": an instance call needs an object") +
             answersZero);
        return zero;
    }
    // Room for one new string per argument and 16 more for the class, the answer and the method
    // search: three arguments ask for 19.
    JniLocalFrame frame(env, static_cast<jint>(16 + args.size()));
    if (!frame.Pushed()) {
        Warn(what + ": no room for local refs" + answersZero);
        return zero;
    }
    std::vector<jvalue> values(args.size());
    // Holds only arguments that came as handles. Text and null stay nullptr here, while their
    // values go into the list above.
    std::vector<jobject> objects(args.size(), nullptr);
    std::vector<std::string> descriptors;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const JavaValue& arg = args[i];
        descriptors.push_back(JniSignature::ValueDescriptor(arg));
        if (const auto* flag = std::get_if<bool>(&arg)) {
            values[i].z = *flag ? JNI_TRUE : JNI_FALSE;
        } else if (const auto* number = std::get_if<std::int32_t>(&arg)) {
            values[i].i = *number;
        } else if (const auto* wide = std::get_if<std::int64_t>(&arg)) {
            values[i].j = *wide;
        } else if (const auto* real = std::get_if<double>(&arg)) {
            values[i].d = *real;
        } else if (const auto* text = std::get_if<std::string>(&arg)) {
            values[i].l = JniText::ToJava(env, *text);
            if (auto thrown = JniException::Take(env)) {
                Warn(what + ": argument " + std::to_string(i) + " not made (" + *thrown + ")" + answersZero);
                return zero;
            }
        } else if (const auto* ref = std::get_if<JavaRef>(&arg); ref != nullptr && !ref->IsNull()) {
            const auto argument = refs->Find(ref->id);
            if (!argument) {
                Warn(what + ": argument " + std::to_string(i) + " is a handle this bridge did not make" + answersZero);
                return zero;
            }
            values[i].l = argument->ref;
            objects[i] = argument->ref;
            // The handle's true kind, whatever the caller's copy says.
            descriptors.back() =
                argument->isClass ? "Ljava/lang/Class;" : JniSignature::ClassDescriptor(argument->className);
        } else {
            values[i].l = nullptr;
        }
    }
    const std::string signature = JniSignature::Build(descriptors, returns);
    // An instance call starts from the object's actual class, so methods that only the subclass
    // has are found as well.
    jclass javaClass = isStatic ? static_cast<jclass>(held->ref) : env->GetObjectClass(held->ref);
    // The signature keeps overloads apart and the prefix keeps static from instance methods. A
    // method since of com.example.Timer that takes an int and returns a long gives "static
    // com.example.Timer.since(I)J".
    const std::string key = (isStatic ? "static " : "") + held->className + "." + method + signature;
    const jmethodID id = Resolve(env, javaClass, key, method, signature, isStatic, args, objects, returns);
    if (id == nullptr) {
        Warn(std::string("no ") + (isStatic ? "static " : "") + "method " + what + signature + " or one that fits" +
             answersZero);
        return zero;
    }
    JavaValue answer = Result(env, isStatic, held->ref, id, returns, values.data());
    // Take also clears the exception; left pending, it would upset the next JNI call on this
    // thread.
    if (auto thrown = JniException::Take(env)) {
        Warn(what + " threw " + *thrown + answersZero);
        return zero;
    }
    return answer;
}

}  // namespace Engine
