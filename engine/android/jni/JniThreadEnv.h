#pragma once
#include <jni.h>

namespace Engine {

/// The calling thread's JNIEnv. A thread the VM does not know is attached
/// and detached again when it exits; threads the VM already knows (its own
/// and Java-started ones) are left as they are.
class JniThreadEnv {
public:
    /// nullptr (with a developer log line) when the thread cannot be attached.
    static JNIEnv* Get(JavaVM* vm);
};

}  // namespace Engine
