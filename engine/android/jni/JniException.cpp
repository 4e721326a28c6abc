#include "engine/android/jni/JniException.h"

#include "engine/android/jni/JniText.h"

namespace Engine {

std::optional<std::string> JniException::Take(JNIEnv* env) {
    if (!env->ExceptionCheck()) return std::nullopt;
    jthrowable thrown = env->ExceptionOccurred();
    env->ExceptionClear();
    std::string description = "a Java exception";
    jclass throwable = env->FindClass("java/lang/Throwable");
    jmethodID toString =
        throwable != nullptr ? env->GetMethodID(throwable, "toString", "()Ljava/lang/String;") : nullptr;
    if (toString != nullptr && thrown != nullptr) {
        auto text = static_cast<jstring>(env->CallObjectMethod(thrown, toString));
        if (env->ExceptionCheck()) {
            env->ExceptionClear();  // toString itself threw: the generic text stays
        } else if (auto described = JniText::FromJava(env, text)) {
            description = *described;
        }
        if (text != nullptr) env->DeleteLocalRef(text);
    }
    if (env->ExceptionCheck()) env->ExceptionClear();
    if (throwable != nullptr) env->DeleteLocalRef(throwable);
    if (thrown != nullptr) env->DeleteLocalRef(thrown);
    return description;
}

}  // namespace Engine
