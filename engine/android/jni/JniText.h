#pragma once
#include <jni.h>

#include <optional>
#include <string>

namespace Engine {

/// Texts across JNI as UTF-16, so characters outside the basic plane and
/// NUL survive (JNI's "modified UTF-8" differs from UTF-8 in both).
/// Malformed UTF-8 bytes become U+FFFD.
class JniText {
public:
    /// A local ref; null when the VM could not make it (an exception is pending).
    static jstring ToJava(JNIEnv* env, const std::string& text);
    /// nullopt for Java's null.
    static std::optional<std::string> FromJava(JNIEnv* env, jstring text);

    static std::u16string Utf16(const std::string& utf8);
    static std::string Utf8(const char16_t* utf16, std::size_t length);
};

}  // namespace Engine
