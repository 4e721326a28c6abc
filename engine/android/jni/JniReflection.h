#pragma once
#include <jni.h>

#include <string>
#include <vector>

#include "engine/android/AndroidBridge.h"
#include "engine/android/jni/JniRefTable.h"

namespace Engine {

/// Finds a method through java.lang.reflect when its exact signature is not
/// known from the arguments: a parameter declared as a supertype (an
/// Activity passed as its SDLActivity) or a result of the plugin's own class.
/// Leaves no exception pending.
class JniReflection {
public:
    JniReflection(JNIEnv* env, JniRefTable& refs);
    bool Ready() const { return getMethods != nullptr; }

    /// A public method `name` of `javaClass` (static or instance) whose
    /// parameters accept `args` (`objects[i]`: the Java object of a ref
    /// argument, else null) and whose result is of kind `returns`; nullptr
    /// when there is none.
    jmethodID Find(JNIEnv* env, jclass javaClass, const std::string& name, bool isStatic,
                   const std::vector<JavaValue>& args, const std::vector<jobject>& objects, JavaType returns) const;
    /// "a.b.C" of a class, or of an object's class; "" when it cannot be read.
    std::string ClassName(JNIEnv* env, jclass javaClass) const;
    std::string ObjectClassName(JNIEnv* env, jobject object) const;

private:
    bool Accepts(JNIEnv* env, jclass parameter, const JavaValue& arg, jobject object) const;
    bool Yields(JNIEnv* env, jclass result, JavaType returns) const;

    jclass stringClass = nullptr;
    jmethodID getMethods = nullptr;
    jmethodID getClassName = nullptr;
    jmethodID isPrimitive = nullptr;
    jmethodID isInstance = nullptr;
    jmethodID isAssignableFrom = nullptr;
    jmethodID getMethodName = nullptr;
    jmethodID getParameterTypes = nullptr;
    jmethodID getReturnType = nullptr;
    jmethodID getModifiers = nullptr;
};

}  // namespace Engine
