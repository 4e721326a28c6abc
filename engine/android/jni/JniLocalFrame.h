#pragma once
#include <jni.h>

namespace Engine {

/// Local refs made inside are dropped together when it ends; a native
/// thread that never returns to Java (the game's main loop, a worker) would
/// otherwise keep every one. A pending exception is cleared first, since
/// only a few JNI functions may run with one pending.
class JniLocalFrame {
public:
    JniLocalFrame(JNIEnv* env, jint capacity);
    ~JniLocalFrame();
    JniLocalFrame(const JniLocalFrame&) = delete;
    JniLocalFrame& operator=(const JniLocalFrame&) = delete;

    /// False when the VM had no room for the frame (nothing may be made then).
    bool Pushed() const { return pushed; }

private:
    JNIEnv* env;
    bool pushed;
};

}  // namespace Engine
