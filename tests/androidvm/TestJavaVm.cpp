/*
 * Starts a Java VM inside the test process and lets tests look into it through JNI and JVMTI: its
 * messages, the recorder's lines, its global refs and its live threads. Vm() starts it on first
 * use, and the other methods reach it through Vm() or Env(). Env() attaches nothing, so a thread
 * must be attached before it uses a method that needs JNI. A failed start or Java helper call
 * aborts the process instead of reaching the test.
 */
#include "tests/androidvm/TestJavaVm.h"

#include <jvmti.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>

#include "engine/android/jni/JniText.h"

namespace AndroidVmTest {
namespace {

// Guards the text below, since the VM may print from any of its threads while a test reads.
std::mutex outputMutex;
std::string output;

jint JNICALL CaptureOutput(FILE*, const char* format, va_list args) {
    // A message of more than 4095 bytes is cut to fit, but the length returned is that of the
    // whole message, as with vfprintf.
    char text[4096];
    const int length = std::vsnprintf(text, sizeof text, format, args);
    std::lock_guard lock(outputMutex);
    output += text;
    return length;
}

JavaVM* Start() {
    // The first option points into this string, so it must live until the VM has been created.
    std::string classPath = "-Djava.class.path=" ANDROID_VM_CLASSES;
    JavaVMOption options[] = {
        {classPath.data(), nullptr},
        {const_cast<char*>("-Xcheck:jni"), nullptr},
        {const_cast<char*>("-Xrs"), nullptr},  // the test runner keeps its own signal handling
        {const_cast<char*>("-Xmx64m"), nullptr},
        {const_cast<char*>("-XX:+UseSerialGC"), nullptr},
        {const_cast<char*>("-XX:-UsePerfData"), nullptr},
        {const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&CaptureOutput)},
    };
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(std::size(options));
    args.options = options;
    // An option the VM does not know makes the start fail, so none of the settings above can be
    // dropped unnoticed.
    args.ignoreUnrecognized = JNI_FALSE;
    JavaVM* vm = nullptr;
    void* env = nullptr;
    if (JNI_CreateJavaVM(&vm, &env, &args) != JNI_OK) {
        std::cerr << "cannot start a Java VM\n";
        std::abort();
    }
    return vm;
}

// The name uses slashes, as JNI's FindClass wants it. The result is a local ref that the caller
// deletes.
jclass TestClass(JNIEnv* env, const char* name) {
    jclass found = env->FindClass(name);
    if (found == nullptr) {
        env->ExceptionDescribe();
        std::abort();
    }
    return found;
}

jint JNICALL CountJniGlobal(jvmtiHeapReferenceKind kind, const jvmtiHeapReferenceInfo*, jlong, jlong, jlong, jlong*,
                            jlong*, jint, void* count) {
    // JVMTI reports JNI global refs as heap roots of their own kind; `count` is the long that
    // GlobalRefCount passes in.
    if (kind == JVMTI_HEAP_REFERENCE_JNI_GLOBAL) ++*static_cast<long*>(count);
    return 0;  // roots only: nothing below them is walked
}

}  // namespace

JavaVM* TestJavaVm::Vm() {
    // A function static, so threads racing here still start just one VM. The thread that gets to
    // start it becomes attached as the VM's main thread.
    static JavaVM* vm = Start();
    return vm;
}

JNIEnv* TestJavaVm::Env() {
    void* env = nullptr;
    // On a thread that is not attached GetEnv fails, and the result is null.
    return Vm()->GetEnv(&env, JNI_VERSION_1_6) == JNI_OK ? static_cast<JNIEnv*>(env) : nullptr;
}

std::string TestJavaVm::TakeOutput() {
    // The VM must be up before the lock is taken: CaptureOutput locks the same mutex, so a message
    // printed during the start would block forever.
    Vm();
    std::lock_guard lock(outputMutex);
    return std::exchange(output, {});
}

std::vector<std::string> TestJavaVm::TakeRecord() {
    JNIEnv* env = Env();
    jclass recorder = TestClass(env, "com/corvane/testvm/Recorder");
    jmethodID drain = env->GetStaticMethodID(recorder, "drain", "()Ljava/lang/String;");
    auto text = static_cast<jstring>(env->CallStaticObjectMethod(recorder, drain));
    if (env->ExceptionCheck()) std::abort();
    // A null string counts as empty text, which gives no lines at all.
    const std::string all = Engine::JniText::FromJava(env, text).value_or("");
    // The caller is native code with no Java frame to return to, so local refs would pile up until
    // the thread detaches.
    env->DeleteLocalRef(text);
    env->DeleteLocalRef(recorder);
    std::vector<std::string> lines;
    std::istringstream stream(all);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

jobject TestJavaVm::NewActivity() {
    JNIEnv* env = Env();
    jclass activityClass = TestClass(env, "org/libsdl/app/SDLActivity");
    jobject activity = env->NewObject(activityClass, env->GetMethodID(activityClass, "<init>", "()V"));
    if (env->ExceptionCheck()) std::abort();
    env->DeleteLocalRef(activityClass);
    return activity;
}

long TestJavaVm::GlobalRefCount() {
    // Made once and kept, since each GetEnv call for JVMTI creates another environment.
    static jvmtiEnv* jvmti = [] {
        jvmtiEnv* made = nullptr;
        if (Vm()->GetEnv(reinterpret_cast<void**>(&made), JVMTI_VERSION_1_2) != JNI_OK) std::abort();
        jvmtiCapabilities wanted{};
        wanted.can_tag_objects = 1;  // FollowReferences needs it
        if (made->AddCapabilities(&wanted) != JVMTI_ERROR_NONE) std::abort();
        return made;
    }();
    jvmtiHeapCallbacks callbacks{};
    callbacks.heap_reference_callback = &CountJniGlobal;
    long count = 0;
    // With no starting object the walk begins at the heap roots. A failed walk gives -1, which no
    // real count can be.
    if (jvmti->FollowReferences(0, nullptr, nullptr, &callbacks, &count) != JVMTI_ERROR_NONE) return -1;
    return count;
}

int TestJavaVm::LiveThreadsNamed(const std::string& name) {
    JNIEnv* env = Env();
    jclass recorder = TestClass(env, "com/corvane/testvm/Recorder");
    jmethodID live = env->GetStaticMethodID(recorder, "liveThreadsNamed", "(Ljava/lang/String;)I");
    jstring text = Engine::JniText::ToJava(env, name);
    const jint count = env->CallStaticIntMethod(recorder, live, text);
    if (env->ExceptionCheck()) std::abort();
    env->DeleteLocalRef(text);
    env->DeleteLocalRef(recorder);
    return count;
}

Engine::JniAndroidBridge& TestJavaVm::SharedBridge() {
    // The first caller must be on an attached thread, because both Env() and NewActivity() need
    // one. The bridge is never deleted, so no destructor runs against the VM at exit.
    static Engine::JniAndroidBridge* bridge = [] {
        JNIEnv* env = Env();
        jobject activity = NewActivity();
        auto* made = new Engine::JniAndroidBridge(Vm(), activity);  // lives as long as the VM: the process
        env->DeleteLocalRef(activity);
        return made;
    }();
    return *bridge;
}

}  // namespace AndroidVmTest
