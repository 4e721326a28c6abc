#include "engine/android/jni/JniLocalFrame.h"

namespace Engine {

JniLocalFrame::JniLocalFrame(JNIEnv* env, jint capacity) : env(env), pushed(env->PushLocalFrame(capacity) == 0) {
    if (!pushed) env->ExceptionClear();  // the OutOfMemoryError of a refused frame
}

JniLocalFrame::~JniLocalFrame() {
    if (env->ExceptionCheck()) env->ExceptionClear();
    if (pushed) env->PopLocalFrame(nullptr);
}

}  // namespace Engine
