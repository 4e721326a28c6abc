// The support-library bridges and the SDK core over the recording fake: the
// exact class, method and arguments of each call, and safe desktop answers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/android/AndroidBridge.h"
#include "platform/android/RecordingAndroidBridge.h"
#include "services/core/ZendrikIdentifierPluginCallback.h"
#include "services/core/ZendrikSDK.h"
#include "services/gamesupport/AndroidHelper.h"
#include "services/gamesupport/AndroidShareHelper.h"
#include "services/others/NotchUtil.h"
#include "tests/support/LogCapture.h"

namespace {

using Engine::JavaRef;
using Engine::JavaValue;
using Platform::RecordingAndroidBridge;
using ZendrikSDK::GameSupport::AndroidHelper;
using ZendrikSDK::GameSupport::AndroidShareHelper;
using ZendrikSDK::Others::NotchUtil;
using Kind = RecordingAndroidBridge::Entry::Kind;

// The Java names are compared as literal text with what the fake recorded, so a renamed class on
// either side shows up here.
constexpr const char* HELPER = "com.corvane.gamekit.gamesupport.utils.AndroidHelper";
constexpr const char* SHARE = "com.corvane.gamekit.gamesupport.utils.AndroidShareHelper";
constexpr const char* NOTCH = "com.corvane.gamekit.gamesupport.utils.NotchUtil";

class AndroidBridgesTest : public ::testing::Test {
protected:
    // A handle left by an earlier test would spare the helper its class lookup and spoil the
    // lookup counts. Members are built before this body runs, so the address of bridge is already
    // valid.
    AndroidBridgesTest() {
        Engine::AndroidBridge::Install(&bridge);
        AndroidHelper::nativeAndroidHelper.reset();
        AndroidShareHelper::nativeAndroidShareHelper.reset();
    }
    // The fake is a member and dies right after this body, so it is uninstalled first; otherwise
    // the static pointer would dangle into the next test.
    ~AndroidBridgesTest() override {
        Engine::AndroidBridge::Install(nullptr);
        AndroidHelper::nativeAndroidHelper.reset();
        AndroidShareHelper::nativeAndroidShareHelper.reset();
    }

    // The journal also holds class lookups and other entries. Keeping just static and instance
    // calls makes the counts independent of whether a helper already had its handle.
    std::vector<RecordingAndroidBridge::Entry> Calls() const {
        std::vector<RecordingAndroidBridge::Entry> calls;
        for (const auto& entry : bridge.Journal())
            if (entry.kind == Kind::Static || entry.kind == Kind::Instance) calls.push_back(entry);
        return calls;
    }

    RecordingAndroidBridge bridge;
    LogCapture log;
};

TEST_F(AndroidBridgesTest, EachCallNamesItsClassMethodAndArguments) {
    // Fetched before the cases, because the notch call must pass this same activity as its
    // argument.
    const JavaRef activity = bridge.CurrentActivity();
    struct Case {
        const char* what;
        std::function<void()> call;
        RecordingAndroidBridge::Entry expected;
    };
    const Case cases[] = {
        {"IsFBInstalled", [] { AndroidHelper::IsFBInstalled(); }, {Kind::Static, HELPER, "isFBInstalled", {}}},
        {"IsFBMessengerInstalled",
         [] { AndroidHelper::IsFBMessengerInstalled(); },
         {Kind::Static, HELPER, "isFBMessengerInstalled", {}}},
        {"ShareToFBMessenger",
         [] { AndroidShareHelper::ShareToFBMessenger("https://x.test/a?b=c"); },
         {Kind::Static, SHARE, "shareLinkToMessenger", {std::string("https://x.test/a?b=c")}}},
        {"ShareToOthers",
         [] { AndroidShareHelper::ShareToOthers("https://x.test/z"); },
         {Kind::Static, SHARE, "shareLinkToOthers", {std::string("https://x.test/z")}}},
        {"hasDeviceNotch", [] { NotchUtil::hasDeviceNotch(); }, {Kind::Static, NOTCH, "hasDeviceNotch", {activity}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the journal per case lets the check below demand exactly one call, so an extra
        // call fails as surely as a wrong one.
        bridge.ClearJournal();
        c.call();
        const auto calls = Calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0], c.expected);
    }
    EXPECT_EQ(activity.className, "org.libsdl.app.SDLActivity");
}

TEST_F(AndroidBridgesTest, UnsetAnswersAreZeroAndSetOnesComeBackUnchanged) {
    EXPECT_FALSE(AndroidHelper::IsFBInstalled());
    EXPECT_FALSE(AndroidHelper::IsFBMessengerInstalled());
    EXPECT_EQ(NotchUtil::hasDeviceNotch(), 0);
    // A call without a result needs no answer set and must simply pass.
    AndroidShareHelper::ShareToOthers("u");
    EXPECT_TRUE(log.Contains("no answer set for " + std::string(HELPER) + ".isFBInstalled"));

    bridge.SetAnswer(HELPER, "isFBInstalled", true);
    // The answer's type has to match what the caller asks for, hence the explicit int32_t; the
    // string given for a bool further down shows the mismatch.
    bridge.SetAnswer(NOTCH, "hasDeviceNotch", std::int32_t{3});
    EXPECT_TRUE(AndroidHelper::IsFBInstalled());
    EXPECT_EQ(NotchUtil::hasDeviceNotch(), 3);
    // An answer of the wrong type is the zero value with a warning, not a crash.
    bridge.SetAnswer(HELPER, "isFBMessengerInstalled", std::string("yes"));
    EXPECT_FALSE(AndroidHelper::IsFBMessengerInstalled());
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "of another type"));
}

TEST_F(AndroidBridgesTest, HelperHandlesAreKeptButTheNotchClassIsLookedUpEachTime) {
    AndroidHelper::IsFBInstalled();
    AndroidHelper::IsFBMessengerInstalled();
    AndroidShareHelper::ShareToOthers("a");
    AndroidShareHelper::ShareToFBMessenger("b");
    NotchUtil::hasDeviceNotch();
    NotchUtil::hasDeviceNotch();
    std::vector<std::string> lookups;
    for (const auto& entry : bridge.Journal())
        if (entry.kind == Kind::FindClass) lookups.push_back(entry.className);
    // Two calls on each helper share one lookup, while the two notch calls make two. The journal
    // keeps call order, so the list also shows that a class is looked up at first use and not
    // earlier.
    EXPECT_EQ(lookups, (std::vector<std::string>{HELPER, SHARE, NOTCH, NOTCH}));
}

TEST_F(AndroidBridgesTest, CoreObjectReadsTheClockAndLeavesTheDeviceIdAloneOffAndroid) {
    auto& core = ZendrikSDK::Core::ZendrikSDK::Instance();
    EXPECT_EQ(&core, &ZendrikSDK::Core::ZendrikSDK::Instance());
    // Milliseconds are cut down to whole seconds: 86,399,999 gives 86,399, where rounding would
    // give 86,400.
    bridge.SetAnswer("android.os.SystemClock", "elapsedRealtime", std::int64_t{86'399'999});
    EXPECT_EQ(core.UpTimeSeconds(), 86'399);
    EXPECT_EQ(Calls().back(),
              (RecordingAndroidBridge::Entry{Kind::Static, "android.os.SystemClock", "elapsedRealtime", {}}));
    // Drops the clock call, so the empty list below proves that DeviceId made no Java call of its
    // own.
    bridge.ClearJournal();
    EXPECT_EQ(core.DeviceId(), std::nullopt);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(AndroidBridgesTest, IdentifierProxyHandsTheIdToItsAction) {
    std::vector<std::string> received;
    ZendrikSDK::Core::ZendrikIdentifierPluginCallback callback([&](std::string id) { received.push_back(id); });
    const JavaRef proxy = callback.CreateProxy();
    EXPECT_EQ(proxy.className, "com.zendrik.core.ZendrikIdentifier$IdentifierListener");
    // InvokeProxy plays the Java side calling back. The method name and the argument type must
    // both fit before the action runs, so of these three calls just the first adds an id.
    bridge.InvokeProxy(proxy, "onDeviceIdSuccess", {std::string("dev-77")});
    bridge.InvokeProxy(proxy, "onDeviceIdSuccess", {std::int32_t{5}});  // not text: ignored
    bridge.InvokeProxy(proxy, "onOther", {std::string("x")});
    EXPECT_EQ(received, std::vector<std::string>{"dev-77"});

    // The proxy made earlier looks at the action when it is invoked, so clearing the action later
    // also silences that proxy.
    callback._action = nullptr;
    bridge.InvokeProxy(proxy, "onDeviceIdSuccess", {std::string("dev-78")});  // nothing happens
    EXPECT_EQ(received.size(), 1u);
}

// Uses no fixture, since the point is to run with no bridge installed. The handle is reset first
// so that one obtained from a fake cannot answer.
TEST(AndroidBridgeWithoutFake, EveryCallAnswersTheZeroValue) {
    Engine::AndroidBridge::Install(nullptr);
    AndroidHelper::nativeAndroidHelper.reset();
    EXPECT_FALSE(AndroidHelper::IsFBInstalled());
    EXPECT_EQ(NotchUtil::hasDeviceNotch(), 0);
    AndroidShareHelper::ShareToFBMessenger("u");
    EXPECT_EQ(ZendrikSDK::Core::ZendrikSDK::Instance().UpTimeSeconds(), 0);
    // Handles obtained while no bridge was installed must not reach later tests, which expect a
    // fresh lookup.
    AndroidHelper::nativeAndroidHelper.reset();
    AndroidShareHelper::nativeAndroidShareHelper.reset();
}

}  // namespace
