// A bridge with less to go on: no activity (the system class loader finds
// classes, calls needing the activity fail safely), or no VM at all.
#include <gtest/gtest.h>

#include "engine/android/JniAndroidBridge.h"
#include "services/others/NotchUtil.h"
#include "tests/androidvm/TestJavaVm.h"
#include "tests/support/LogCapture.h"

namespace {

using AndroidVmTest::TestJavaVm;
using Engine::JavaRef;
using Engine::JavaType;
using Engine::JavaValue;

TEST(JniBridgeSetUp, WithoutAnActivityClassesComeFromTheSystemLoader) {
    LogCapture log;
    TestJavaVm::TakeOutput();
    Engine::JniAndroidBridge bridge(TestJavaVm::Vm(), nullptr);
    EXPECT_TRUE(bridge.CurrentActivity().IsNull());
    EXPECT_TRUE(bridge.ProxiesAvailable());
    const JavaRef kinds = bridge.FindClass("com.corvane.testvm.Kinds");
    EXPECT_EQ(bridge.CallStaticInt(kinds, "twice", {std::int32_t{5}}), 10);

    // The notch stand-in dereferences the (null) activity: a Java exception, answered 0.
    Engine::AndroidBridge::Install(&bridge);
    EXPECT_EQ(ZendrikSDK::Others::NotchUtil::hasDeviceNotch(), 0);
    Engine::AndroidBridge::Install(nullptr);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "hasDeviceNotch threw java.lang.NullPointerException"));
    EXPECT_FALSE(TestJavaVm::Env()->ExceptionCheck());
    EXPECT_EQ(TestJavaVm::TakeOutput(), "");
    TestJavaVm::TakeRecord();
}

TEST(JniBridgeSetUp, WithoutAVmEveryCallAnswersTheZeroValue) {
    LogCapture log;
    Engine::JniAndroidBridge bridge(nullptr, nullptr);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "no VM; every call answers the zero value"));
    EXPECT_TRUE(bridge.FindClass("java.lang.String").IsNull());
    EXPECT_EQ(bridge.CallStatic(JavaRef{1, "x"}, "m", JavaType::Long, {}), JavaValue{std::int64_t{0}});
    EXPECT_EQ(bridge.Call(JavaRef{1, "x"}, "m", JavaType::String, {}), JavaValue{nullptr});
    EXPECT_TRUE(bridge.CreateProxy("a.B", nullptr).IsNull());
    EXPECT_EQ(bridge.HeldRefCount(), 0u);
}

}  // namespace
