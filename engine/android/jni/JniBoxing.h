#pragma once
#include <jni.h>

#include "engine/android/AndroidBridge.h"
#include "engine/android/jni/JniRefTable.h"
#include "engine/android/jni/JniReflection.h"

namespace Engine {

/// Values through a proxy call, where Java passes objects: Boolean,
/// Integer, Long, Double (and Short, Byte, Float, Character) become the
/// matching JavaValue, a String its text, any other object a handle.
class JniBoxing {
public:
    JniBoxing(JNIEnv* env, JniRefTable& refs);

    JavaValue Unbox(JNIEnv* env, jobject value, JniRefTable& refs, const JniReflection& reflection) const;
    /// A local ref; null for null and for a handle the table does not hold.
    jobject Box(JNIEnv* env, const JavaValue& value, const JniRefTable& refs) const;

private:
    struct Wrapper {
        jclass javaClass = nullptr;
        jmethodID valueOf = nullptr;  // static valueOf(primitive)
        jmethodID unwrap = nullptr;   // booleanValue(), intValue(), ...
    };
    Wrapper Load(JNIEnv* env, JniRefTable& refs, const char* name, const char* valueOfSignature, const char* unwrapName,
                 const char* unwrapSignature);

    jclass stringClass = nullptr;
    Wrapper booleans, integers, longs, doubles, shorts, bytes, floats, characters;
};

}  // namespace Engine
