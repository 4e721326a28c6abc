#include "engine/android/jni/JniBoxing.h"

#include "engine/android/jni/JniText.h"

namespace Engine {

JniBoxing::Wrapper JniBoxing::Load(JNIEnv* env, JniRefTable& refs, const char* name, const char* valueOfSignature,
                                   const char* unwrapName, const char* unwrapSignature) {
    Wrapper wrapper;
    jclass local = env->FindClass(name);
    if (local == nullptr) {
        env->ExceptionClear();
        return wrapper;
    }
    wrapper.javaClass = static_cast<jclass>(refs.HoldInternal(env, local));
    env->DeleteLocalRef(local);
    wrapper.valueOf = env->GetStaticMethodID(wrapper.javaClass, "valueOf", valueOfSignature);
    wrapper.unwrap = env->GetMethodID(wrapper.javaClass, unwrapName, unwrapSignature);
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return Wrapper{};
    }
    return wrapper;
}

JniBoxing::JniBoxing(JNIEnv* env, JniRefTable& refs) {
    jclass local = env->FindClass("java/lang/String");
    if (local != nullptr) {
        stringClass = static_cast<jclass>(refs.HoldInternal(env, local));
        env->DeleteLocalRef(local);
    } else {
        env->ExceptionClear();
    }
    booleans = Load(env, refs, "java/lang/Boolean", "(Z)Ljava/lang/Boolean;", "booleanValue", "()Z");
    integers = Load(env, refs, "java/lang/Integer", "(I)Ljava/lang/Integer;", "intValue", "()I");
    longs = Load(env, refs, "java/lang/Long", "(J)Ljava/lang/Long;", "longValue", "()J");
    doubles = Load(env, refs, "java/lang/Double", "(D)Ljava/lang/Double;", "doubleValue", "()D");
    shorts = Load(env, refs, "java/lang/Short", "(S)Ljava/lang/Short;", "intValue", "()I");
    bytes = Load(env, refs, "java/lang/Byte", "(B)Ljava/lang/Byte;", "intValue", "()I");
    floats = Load(env, refs, "java/lang/Float", "(F)Ljava/lang/Float;", "doubleValue", "()D");
    characters = Load(env, refs, "java/lang/Character", "(C)Ljava/lang/Character;", "charValue", "()C");
}

JavaValue JniBoxing::Unbox(JNIEnv* env, jobject value, JniRefTable& refs, const JniReflection& reflection) const {
    if (value == nullptr) return nullptr;
    const auto is = [&](const Wrapper& w) { return w.javaClass != nullptr && env->IsInstanceOf(value, w.javaClass); };
    JavaValue unboxed = nullptr;
    if (stringClass != nullptr && env->IsInstanceOf(value, stringClass)) {
        unboxed = JniText::FromJava(env, static_cast<jstring>(value)).value_or("");
    } else if (is(booleans)) {
        unboxed = env->CallBooleanMethod(value, booleans.unwrap) == JNI_TRUE;
    } else if (is(integers)) {
        unboxed = std::int32_t{env->CallIntMethod(value, integers.unwrap)};
    } else if (is(longs)) {
        unboxed = std::int64_t{env->CallLongMethod(value, longs.unwrap)};
    } else if (is(doubles)) {
        unboxed = double{env->CallDoubleMethod(value, doubles.unwrap)};
    } else if (is(shorts)) {
        unboxed = std::int32_t{env->CallIntMethod(value, shorts.unwrap)};
    } else if (is(bytes)) {
        unboxed = std::int32_t{env->CallIntMethod(value, bytes.unwrap)};
    } else if (is(floats)) {
        unboxed = double{env->CallDoubleMethod(value, floats.unwrap)};
    } else if (is(characters)) {
        unboxed = std::int32_t{env->CallCharMethod(value, characters.unwrap)};
    } else {
        return refs.Adopt(env, value, reflection.ObjectClassName(env, value), false);
    }
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return nullptr;
    }
    return unboxed;
}

jobject JniBoxing::Box(JNIEnv* env, const JavaValue& value, const JniRefTable& refs) const {
    const auto box = [&](const Wrapper& w, auto primitive) -> jobject {
        if (w.valueOf == nullptr) return nullptr;
        return env->CallStaticObjectMethod(w.javaClass, w.valueOf, primitive);
    };
    if (const auto* flag = std::get_if<bool>(&value)) return box(booleans, static_cast<jboolean>(*flag));
    if (const auto* number = std::get_if<std::int32_t>(&value)) return box(integers, static_cast<jint>(*number));
    if (const auto* number = std::get_if<std::int64_t>(&value)) return box(longs, static_cast<jlong>(*number));
    if (const auto* number = std::get_if<double>(&value)) return box(doubles, static_cast<jdouble>(*number));
    if (const auto* text = std::get_if<std::string>(&value)) return JniText::ToJava(env, *text);
    if (const auto* ref = std::get_if<JavaRef>(&value); ref != nullptr && !ref->IsNull()) {
        if (const auto held = refs.Find(ref->id)) return env->NewLocalRef(held->ref);
    }
    return nullptr;
}

}  // namespace Engine
