#include "engine/android/jni/JniThreadEnv.h"

#include <string>

#include "engine/log/Debug.h"

namespace Engine {
namespace {

// Lives per thread; its destructor runs as the thread exits, only on the
// threads this file attached.
struct AttachedThread {
    JavaVM* vm = nullptr;
    AttachedThread() = default;
    AttachedThread(const AttachedThread&) = delete;
    AttachedThread& operator=(const AttachedThread&) = delete;
    ~AttachedThread() {
        if (vm != nullptr) vm->DetachCurrentThread();
    }
};

thread_local AttachedThread attachedThread;

}  // namespace

JNIEnv* JniThreadEnv::Get(JavaVM* vm) {
    if (vm == nullptr) return nullptr;
    void* known = nullptr;
    const jint state = vm->GetEnv(&known, JNI_VERSION_1_6);
    if (state == JNI_OK) return static_cast<JNIEnv*>(known);
    if (state != JNI_EDETACHED) {
        Debug::LogError("JniAndroidBridge: the VM refuses JNI 1.6 (GetEnv " + std::to_string(state) + ")");
        return nullptr;
    }
    char name[] = "AndroidBridge native";
    JavaVMAttachArgs args{JNI_VERSION_1_6, name, nullptr};
    JNIEnv* env = nullptr;
#ifdef __ANDROID__
    const jint attached = vm->AttachCurrentThread(&env, &args);
#else
    const jint attached = vm->AttachCurrentThread(reinterpret_cast<void**>(&env), &args);
#endif
    if (attached != JNI_OK || env == nullptr) {
        Debug::LogError("JniAndroidBridge: cannot attach this thread to the VM (" + std::to_string(attached) + ")");
        return nullptr;
    }
    attachedThread.vm = vm;
    return env;
}

}  // namespace Engine
