// Calls from threads the VM does not know, and the global refs the bridge
// holds: steady over many calls, all given back when it goes.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "services/core/ZendrikSDK.h"
#include "services/others/NotchUtil.h"
#include "tests/androidvm/JniBridgeFixture.h"
#include "tests/androidvm/SdkAndroidCalls.h"

namespace {

using AndroidVmTest::SdkAndroidCalls;
using AndroidVmTest::TestJavaVm;
using Engine::JavaRef;
using Engine::JavaType;
using Engine::JavaValue;
using ZendrikSDK::GameSupport::AndroidHelper;
using ZendrikSDK::GameSupport::AndroidShareHelper;
using ZendrikSDK::Others::NotchUtil;

constexpr const char* ATTACHED_NAME = "AndroidBridge native";

class JniThreadsAndRefsTest : public AndroidVmTest::JniBridgeFixture {};

// One round of everything the SDK asks, and each failure path once.
void EverySdkCallOnce(Engine::AndroidBridge& bridge) {
    AndroidHelper::IsFBInstalled();
    AndroidShareHelper::ShareToOthers("https://x.test/\xF0\x9F\x98\x80");
    NotchUtil::hasDeviceNotch();  // finds its class every time
    ZendrikSDK::Core::ZendrikSDK::Instance().UpTimeSeconds();
    SdkAndroidCalls::DeviceId();
    SdkAndroidCalls::PlayServicesCode();
    const JavaRef kinds = bridge.FindClass("com.corvane.testvm.Kinds");
    bridge.CallStatic(kinds, "boom", JavaType::Int, {});
    bridge.CallStatic(kinds, "absent", JavaType::Void, {std::string("x")});
    bridge.FindClass("com.corvane.testvm.Missing");
}

TEST_F(JniThreadsAndRefsTest, AWorkerThreadIsAttachedForItsCallsAndDetachedWhenItEnds) {
    int notch = 0;
    int liveInside = 0;
    std::vector<std::string> recorded;
    std::thread worker([&] {
        notch = NotchUtil::hasDeviceNotch();
        ZendrikSDK::Core::ZendrikSDK::Instance().UpTimeSeconds();
        liveInside = TestJavaVm::LiveThreadsNamed(ATTACHED_NAME);
        recorded = TestJavaVm::TakeRecord();
    });
    worker.join();
    EXPECT_EQ(notch, 3);
    EXPECT_EQ(liveInside, 1);
    EXPECT_EQ(recorded, (std::vector<std::string>{"NotchUtil.hasDeviceNotch(org.libsdl.app.SDLActivity)",
                                                  "SystemClock.elapsedRealtime() on AndroidBridge native"}));
    EXPECT_EQ(TestJavaVm::LiveThreadsNamed(ATTACHED_NAME), 0);
}

TEST_F(JniThreadsAndRefsTest, ThreadsCallingAtOnceEachGetTheirOwnAnswers) {
    const JavaRef kinds = bridge.FindClass("com.corvane.testvm.Kinds");
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 250; ++i) {
                const std::int32_t in = t * 1000 + i;
                if (bridge.CallStaticInt(kinds, "twice", {in}) != 2 * in) ++wrong;
                if (bridge.CallStaticString(kinds, "echo", {std::to_string(in)}) != std::to_string(in)) ++wrong;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(TestJavaVm::LiveThreadsNamed(ATTACHED_NAME), 0);
}

TEST_F(JniThreadsAndRefsTest, TenThousandRoundsOfCallsHoldNoMoreGlobalRefs) {
    EverySdkCallOnce(bridge);  // the classes and singletons are held from here on
    const long vmBefore = TestJavaVm::GlobalRefCount();
    const std::size_t heldBefore = bridge.HeldRefCount();
    ASSERT_GT(vmBefore, 0);
    for (int round = 0; round < 10'000; ++round) EverySdkCallOnce(bridge);
    // The bridge's own refs exactly; the VM's in all within a few it makes for
    // itself meanwhile (compiled code's handles): a leak of one a round is thousands.
    EXPECT_EQ(bridge.HeldRefCount(), heldBefore);
    EXPECT_LE(TestJavaVm::GlobalRefCount() - vmBefore, 8);
    EXPECT_GE(TestJavaVm::GlobalRefCount(), vmBefore);
    TestJavaVm::TakeRecord();
}

TEST_F(JniThreadsAndRefsTest, ABridgeGivesBackEveryRefAndItsProxiesFallSilent) {
    const long vmBefore = TestJavaVm::GlobalRefCount();
    {
        jobject activity = TestJavaVm::NewActivity();
        Engine::JniAndroidBridge own(TestJavaVm::Vm(), activity);
        env->DeleteLocalRef(activity);
        const JavaRef answers = own.CreateProxy(
            "com.corvane.testvm.Answers",
            [](const std::string&, const std::vector<JavaValue>&) -> JavaValue { return std::int32_t{1}; });
        own.CallStatic(own.FindClass("com.corvane.testvm.Recorder"), "keep", JavaType::Void, {answers});
        own.CallStaticObject(own.FindClass("com.zendrik.core.ZendrikIdentifier"), "getInstance");
        EXPECT_GT(TestJavaVm::GlobalRefCount(), vmBefore);
        EXPECT_EQ(static_cast<long>(own.HeldRefCount()), TestJavaVm::GlobalRefCount() - vmBefore);
    }
    EXPECT_EQ(TestJavaVm::GlobalRefCount(), vmBefore);
    TestJavaVm::TakeRecord();

    // Java still holds the proxy; its calls find no handler and answer zero values.
    log.Clear();
    bridge.CallStatic(bridge.FindClass("com.corvane.testvm.Answers"), "askKept", JavaType::Void, {});
    EXPECT_EQ(TestJavaVm::TakeRecord().at(1), "number 0");
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "proxy call number for a handler that is gone"));
    bridge.CallStatic(bridge.FindClass("com.corvane.testvm.Recorder"), "keep", JavaType::Void, {nullptr});
}

}  // namespace
