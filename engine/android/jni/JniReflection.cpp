#include "engine/android/jni/JniReflection.h"

#include "engine/android/jni/JniLocalFrame.h"
#include "engine/android/jni/JniText.h"

namespace Engine {
namespace {

constexpr jint STATIC_MODIFIER = 0x0008;  // java.lang.reflect.Modifier.STATIC

jclass HeldSystemClass(JNIEnv* env, JniRefTable& refs, const char* name) {
    jclass local = env->FindClass(name);
    if (local == nullptr) {
        env->ExceptionClear();
        return nullptr;
    }
    auto global = static_cast<jclass>(refs.HoldInternal(env, local));
    env->DeleteLocalRef(local);
    return global;
}

}  // namespace

JniReflection::JniReflection(JNIEnv* env, JniRefTable& refs) {
    stringClass = HeldSystemClass(env, refs, "java/lang/String");
    jclass classClass = env->FindClass("java/lang/Class");
    jclass methodClass = env->FindClass("java/lang/reflect/Method");
    if (stringClass == nullptr || classClass == nullptr || methodClass == nullptr) {
        env->ExceptionClear();
        return;
    }
    // Method ids stay valid while their class is loaded; these are system classes.
    getClassName = env->GetMethodID(classClass, "getName", "()Ljava/lang/String;");
    isPrimitive = env->GetMethodID(classClass, "isPrimitive", "()Z");
    isInstance = env->GetMethodID(classClass, "isInstance", "(Ljava/lang/Object;)Z");
    isAssignableFrom = env->GetMethodID(classClass, "isAssignableFrom", "(Ljava/lang/Class;)Z");
    getMethodName = env->GetMethodID(methodClass, "getName", "()Ljava/lang/String;");
    getParameterTypes = env->GetMethodID(methodClass, "getParameterTypes", "()[Ljava/lang/Class;");
    getReturnType = env->GetMethodID(methodClass, "getReturnType", "()Ljava/lang/Class;");
    getModifiers = env->GetMethodID(methodClass, "getModifiers", "()I");
    jmethodID methods = env->GetMethodID(classClass, "getMethods", "()[Ljava/lang/reflect/Method;");
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        methods = nullptr;
    }
    getMethods = methods;  // last: Ready() means every id above is there
    env->DeleteLocalRef(classClass);
    env->DeleteLocalRef(methodClass);
}

std::string JniReflection::ClassName(JNIEnv* env, jclass javaClass) const {
    if (javaClass == nullptr || getClassName == nullptr) return "";
    auto name = static_cast<jstring>(env->CallObjectMethod(javaClass, getClassName));
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return "";
    }
    std::string text = JniText::FromJava(env, name).value_or("");
    env->DeleteLocalRef(name);
    return text;
}

std::string JniReflection::ObjectClassName(JNIEnv* env, jobject object) const {
    if (object == nullptr) return "";
    jclass javaClass = env->GetObjectClass(object);
    std::string name = ClassName(env, javaClass);
    env->DeleteLocalRef(javaClass);
    return name;
}

bool JniReflection::Accepts(JNIEnv* env, jclass parameter, const JavaValue& arg, jobject object) const {
    const bool primitive = env->CallBooleanMethod(parameter, isPrimitive) == JNI_TRUE;
    if (env->ExceptionCheck()) return false;
    if (std::holds_alternative<bool>(arg)) return primitive && ClassName(env, parameter) == "boolean";
    if (std::holds_alternative<std::int32_t>(arg)) return primitive && ClassName(env, parameter) == "int";
    if (std::holds_alternative<std::int64_t>(arg)) return primitive && ClassName(env, parameter) == "long";
    if (std::holds_alternative<double>(arg)) return primitive && ClassName(env, parameter) == "double";
    if (primitive) return false;
    bool fits = true;
    if (std::holds_alternative<std::string>(arg)) {
        fits = env->CallBooleanMethod(parameter, isAssignableFrom, stringClass) == JNI_TRUE;
    } else if (object != nullptr) {
        fits = env->CallBooleanMethod(parameter, isInstance, object) == JNI_TRUE;
    }
    return !env->ExceptionCheck() && fits;
}

bool JniReflection::Yields(JNIEnv* env, jclass result, JavaType returns) const {
    const bool primitive = env->CallBooleanMethod(result, isPrimitive) == JNI_TRUE;
    if (env->ExceptionCheck()) return false;
    switch (returns) {
        case JavaType::Void: return ClassName(env, result) == "void";
        case JavaType::Boolean: return ClassName(env, result) == "boolean";
        case JavaType::Int: return ClassName(env, result) == "int";
        case JavaType::Long: return ClassName(env, result) == "long";
        case JavaType::Double: return ClassName(env, result) == "double";
        case JavaType::String: return env->IsSameObject(result, stringClass) == JNI_TRUE;
        case JavaType::Object: break;
    }
    return !primitive;
}

jmethodID JniReflection::Find(JNIEnv* env, jclass javaClass, const std::string& name, bool isStatic,
                              const std::vector<JavaValue>& args, const std::vector<jobject>& objects,
                              JavaType returns) const {
    if (!Ready() || javaClass == nullptr) return nullptr;
    JniLocalFrame frame(env, 32);
    if (!frame.Pushed()) return nullptr;
    auto methods = static_cast<jobjectArray>(env->CallObjectMethod(javaClass, getMethods));
    if (env->ExceptionCheck() || methods == nullptr) return nullptr;
    const jsize count = env->GetArrayLength(methods);
    for (jsize m = 0; m < count; ++m) {
        JniLocalFrame candidate(env, 32);
        if (!candidate.Pushed()) return nullptr;
        jobject method = env->GetObjectArrayElement(methods, m);
        const jint modifiers = env->CallIntMethod(method, getModifiers);
        if (env->ExceptionCheck() || ((modifiers & STATIC_MODIFIER) != 0) != isStatic) continue;
        auto methodName = static_cast<jstring>(env->CallObjectMethod(method, getMethodName));
        if (env->ExceptionCheck() || JniText::FromJava(env, methodName) != name) continue;
        auto parameters = static_cast<jobjectArray>(env->CallObjectMethod(method, getParameterTypes));
        if (env->ExceptionCheck() || parameters == nullptr ||
            env->GetArrayLength(parameters) != static_cast<jsize>(args.size())) {
            continue;
        }
        bool fits = true;
        for (std::size_t i = 0; i < args.size() && fits; ++i) {
            auto parameter = static_cast<jclass>(env->GetObjectArrayElement(parameters, static_cast<jsize>(i)));
            fits = Accepts(env, parameter, args[i], objects[i]);
        }
        if (!fits) continue;
        auto result = static_cast<jclass>(env->CallObjectMethod(method, getReturnType));
        if (env->ExceptionCheck() || !Yields(env, result, returns)) continue;
        jmethodID id = env->FromReflectedMethod(method);
        if (env->ExceptionCheck()) return nullptr;
        return id;
    }
    return nullptr;
}

}  // namespace Engine
