#pragma once
#include <jni.h>

#include <optional>
#include <string>

namespace Engine {

/// A pending Java exception taken off the thread: cleared, and described
/// by its toString() ("java.lang.IllegalStateException: boom").
class JniException {
public:
    /// nullopt when nothing is pending.
    static std::optional<std::string> Take(JNIEnv* env);
};

}  // namespace Engine
