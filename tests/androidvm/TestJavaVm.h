#pragma once
#include <jni.h>

#include <string>
#include <vector>

#include "engine/android/JniAndroidBridge.h"

namespace AndroidVmTest {

/// One Java VM for the test process, started on first use with -Xcheck:jni
/// and the test classes on its class path. Its own messages (the JNI
/// checker's warnings) are kept for the tests to read.
class TestJavaVm {
public:
    static JavaVM* Vm();
    /// The env of the calling thread, which must be attached.
    static JNIEnv* Env();

    /// The VM's messages since the last call.
    static std::string TakeOutput();
    /// com.corvane.testvm.Recorder's lines since the last call.
    static std::vector<std::string> TakeRecord();
    /// A new org.libsdl.app.SDLActivity stand-in (a local ref).
    static jobject NewActivity();
    /// The JNI global refs the VM holds now (a JVMTI walk of the heap roots).
    static long GlobalRefCount();
    /// Java threads alive with this name.
    static int LiveThreadsNamed(const std::string& name);

    /// A bridge over this VM with an activity, for the process (the SDK
    /// caches class handles for the process, so they must stay valid).
    static Engine::JniAndroidBridge& SharedBridge();
};

}  // namespace AndroidVmTest
