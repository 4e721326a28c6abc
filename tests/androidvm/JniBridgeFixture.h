#pragma once
#include <gtest/gtest.h>

#include "services/gamesupport/AndroidHelper.h"
#include "services/gamesupport/AndroidShareHelper.h"
#include "tests/androidvm/TestJavaVm.h"
#include "tests/support/LogCapture.h"

namespace AndroidVmTest {

/// The process's JNI bridge installed for one test. Afterwards nothing may
/// be pending on the thread and the JNI checker must have said nothing:
/// either is the bridge's fault, whatever the test itself saw.
class JniBridgeFixture : public ::testing::Test {
protected:
    JniBridgeFixture() : env(TestJavaVm::Env()), bridge(TestJavaVm::SharedBridge()) {
        TestJavaVm::TakeOutput();
        TestJavaVm::TakeRecord();
        ForgetSdkHandles();
        Engine::AndroidBridge::Install(&bridge);
    }
    ~JniBridgeFixture() override {
        Engine::AndroidBridge::Install(nullptr);
        ForgetSdkHandles();
        EXPECT_FALSE(env->ExceptionCheck()) << "a Java exception was left pending";
        if (env->ExceptionCheck()) env->ExceptionClear();
        const std::string vmOutput = TestJavaVm::TakeOutput();
        EXPECT_TRUE(vmOutput.empty()) << "the VM reported a JNI fault:\n" << vmOutput.substr(0, 1500);
    }

    // Another bridge's handles (the recording fake's) mean nothing to this one.
    static void ForgetSdkHandles() {
        ZendrikSDK::GameSupport::AndroidHelper::nativeAndroidHelper.reset();
        ZendrikSDK::GameSupport::AndroidShareHelper::nativeAndroidShareHelper.reset();
    }

    JNIEnv* env;
    Engine::JniAndroidBridge& bridge;
    LogCapture log;
};

}  // namespace AndroidVmTest
