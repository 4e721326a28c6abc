// The SDK's own callers of the Android bridge, through the JNI bridge into a
// real VM: each call reaches Java with its arguments (the stand-ins record
// them) and its answer comes back typed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "levels/utilities/Extension.h"
#include "services/core/ZendrikSDK.h"
#include "services/others/NotchUtil.h"
#include "tests/androidvm/JniBridgeFixture.h"
#include "tests/androidvm/SdkAndroidCalls.h"

namespace {

using AndroidVmTest::TestJavaVm;
using ZendrikSDK::GameSupport::AndroidHelper;
using ZendrikSDK::GameSupport::AndroidShareHelper;
using ZendrikSDK::Others::NotchUtil;

// The fixture adds nothing to its base; the name only groups these tests.
class JniSdkCallersTest : public AndroidVmTest::JniBridgeFixture {};

// Every row pairs one SDK call, which checks its own typed answer, with the exact lines Java must
// have recorded. The record is compared whole, so a missing, extra or reordered Java call fails
// the row.
TEST_F(JniSdkCallersTest, EachCallerReachesJavaWithItsArgumentsAndGetsItsAnswer) {
    struct Case {
        const char* what;
        std::function<void()> call;
        std::vector<std::string> recorded;
    };
    // Some rows carry text beyond ASCII: \xC3\xA9 is a two-byte UTF-8 character, and
    // \xF0\x9F\x98\x80 a four-byte one, which a Java string holds as a surrogate pair, so a plain
    // byte copy would not bring it through.
    const Case cases[] = {
        {"IsFBInstalled", [] { EXPECT_TRUE(AndroidHelper::IsFBInstalled()); }, {"AndroidHelper.isFBInstalled()"}},
        {"IsFBMessengerInstalled",
         [] { EXPECT_TRUE(AndroidHelper::IsFBMessengerInstalled()); },
         {"AndroidHelper.isFBMessengerInstalled()"}},
        {"ShareToFBMessenger",
         [] { AndroidShareHelper::ShareToFBMessenger("https://x.test/a?b=c&d=\xC3\xA9"); },
         {"AndroidShareHelper.shareLinkToMessenger(https://x.test/a?b=c&d=\xC3\xA9)"}},
        {"ShareToOthers",
         [] { AndroidShareHelper::ShareToOthers("https://x.test/z"); },
         {"AndroidShareHelper.shareLinkToOthers(https://x.test/z)"}},
        {"hasDeviceNotch",
         [] { EXPECT_EQ(NotchUtil::hasDeviceNotch(), 3); },
         {"NotchUtil.hasDeviceNotch(org.libsdl.app.SDLActivity)"}},
        {"UpTimeSeconds",
         [] { EXPECT_EQ(ZendrikSDK::Core::ZendrikSDK::Instance().UpTimeSeconds(), 86'399); },
         {"SystemClock.elapsedRealtime() on main"}},
        {"the device id (Android only in the SDK)",
         [] { EXPECT_EQ(AndroidVmTest::SdkAndroidCalls::DeviceId(), "dev-42-\xC3\xA9\xF0\x9F\x98\x80"); },
         {"ZendrikIdentifier.getInstance()", "ZendrikIdentifier.getDeviceIdSync()"}},
        {"the Play services query",
         [] { EXPECT_EQ(AndroidVmTest::SdkAndroidCalls::PlayServicesCode(), 9); },
         {"GoogleApiAvailability.getInstance()",
          "GoogleApiAvailability.isGooglePlayServicesAvailable(org.libsdl.app.SDLActivity)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each row, so that a warning found below belongs to this row's call. The Java
        // record needs no such step, because TakeRecord empties it.
        log.Clear();
        c.call();
        EXPECT_EQ(TestJavaVm::TakeRecord(), c.recorded);
        EXPECT_FALSE(log.Contains(Engine::LogLevel::Warning, "JniAndroidBridge"));
    }
}

TEST_F(JniSdkCallersTest, PlayServicesAnswerGoesThroughTheGameExtension) {
    // The query is state of the Extension class, not of the test, so it is set back to null below;
    // otherwise later tests would still call into Java through it.
    Extension::SetPlayServicesQuery(&AndroidVmTest::SdkAndroidCalls::PlayServicesCode);
    EXPECT_FALSE(Extension::IsPlayServicesAvailable(true));  // 9: SERVICE_INVALID
    Extension::SetPlayServicesQuery(nullptr);
    // Two lines mean a single query: getInstance() and then isGooglePlayServicesAvailable(...).
    // Taking them also leaves the record empty for the next test.
    EXPECT_EQ(TestJavaVm::TakeRecord().size(), 2u);
}

}  // namespace
