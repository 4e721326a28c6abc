// The same headless run (the SDK start-up in a World, then every SDK caller
// of the Android bridge) over the recording fake and over the JNI bridge:
// the bridge sees the same calls, in the same order, with the same arguments.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/Application.h"
#include "engine/core/AttachComponent.h"
#include "engine/core/World.h"
#include "engine/settings/PlayerPrefs.h"
#include "engine/threading/WorkerPool.h"
#include "platform/analytics/AnalyticsService.h"
#include "platform/android/RecordingAndroidBridge.h"
#include "platform/attribution/InstallAttribution.h"
#include "platform/servicesplatform/ServicesPlatform.h"
#include "services/AnalyticsCalls.h"
#include "services/core/ZendrikIdentifierPluginCallback.h"
#include "services/core/ZendrikSDK.h"
#include "services/gamesupport/AndroidHelper.h"
#include "services/gamesupport/AndroidShareHelper.h"
#include "services/others/NotchUtil.h"
#include "services/prefs/CorvanePlayerPrefs.h"
#include "services/prefs/SecretCipher.h"
#include "services/remoteconfig/RemoteConfigManager.h"
#include "services/startup/SDKInitializer.h"
#include "tests/androidvm/JournalingAndroidBridge.h"
#include "tests/androidvm/SdkAndroidCalls.h"
#include "tests/androidvm/TestJavaVm.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace {

using AndroidVmTest::JournalingAndroidBridge;
using AndroidVmTest::TestJavaVm;
using Platform::InstallAttribution;
using ZendrikSDK::GameSupport::AndroidHelper;
using ZendrikSDK::GameSupport::AndroidShareHelper;
using enum ZendrikSDK::ThirdPartySDK;

// Runs the same SDK start-up and Android calls twice, each time through a journaling wrapper
// around a different bridge, and compares the two lists of calls. HeadlessRun clears the
// process-wide state, builds a new World, installs the wrapper, drives the initializer and the
// direct callers, and returns the journal lines. Much of what the SDK remembers lives in statics,
// so whatever one run leaves behind could change the calls of the next; the reset before each run
// and the one in the destructor exist for that. Worker threads must be idle before a World or its
// data folder goes away.
class JniJournalTest : public ::testing::Test {
protected:
    JniJournalTest() : previousDataPath(Engine::Application::PersistentDataPath()) {}
    ~JniJournalTest() override {
        // Tasks still running could touch the World or the run's folder, so they finish first. The
        // temp folders are members and go only after this body, by which time the data path no
        // longer points into them.
        Engine::WorkerPool::WaitIdle();
        world.reset();  // before the run's data folder goes
        ResetStandIns();
        Engine::PlayerPrefs::DeleteAll();
        ZendrikSDK::CorvanePlayerPrefs::ForgetCachedPlayerId();
        ZendrikSDK::SecretCipher::ForgetCachedKey();
        Engine::Application::SetPersistentDataPath(previousDataPath);
        Engine::AndroidBridge::Install(nullptr);
        AndroidHelper::nativeAndroidHelper.reset();
        AndroidShareHelper::nativeAndroidShareHelper.reset();
    }

    static void ResetStandIns() {
        Platform::ServicesPlatform::Reset();
        Platform::InstallAttribution::Reset();
        ZendrikSDK::RemoteConfigManager::Reset();
        ZendrikSDK::AnalyticsCalls::Reset();
        Platform::AnalyticsService::Journal().Clear();
    }

    /// Steps until `done` (real time for the worker threads), at most 10 s.
    bool StepUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The condition is tested before the deadline, so one that already holds returns true
        // without stepping a frame.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            world->Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // A fresh install, a fresh World, the run over `inner`; the journal it left.
    std::vector<std::string> HeadlessRun(Engine::AndroidBridge& inner) {
        Engine::WorkerPool::WaitIdle();
        world.reset();
        // The folder is kept in the member list, not in a local, because the data path still
        // points at it after this function returns.
        runFolders.push_back(std::make_unique<PlatformTest::TempFolder>("jni-journal-"));
        Engine::Application::SetPersistentDataPath(runFolders.back()->Path());  // put back at the end
        ResetStandIns();
        Engine::PlayerPrefs::DeleteAll();
        ZendrikSDK::CorvanePlayerPrefs::ForgetCachedPlayerId();
        ZendrikSDK::SecretCipher::ForgetCachedKey();
        // These handles are static and belong to the bridge that made them. Left in place, the
        // second run would start with the first bridge's handles and could leave out the lookups
        // the first run journaled.
        AndroidHelper::nativeAndroidHelper.reset();
        AndroidShareHelper::nativeAndroidShareHelper.reset();
        world = std::make_unique<Engine::World>();

        JournalingAndroidBridge journal(inner);
        Engine::AndroidBridge::Install(&journal);
        // Set after ResetStandIns, which resets the attribution data, and before the initializer
        // starts, so both runs begin with the same install data.
        InstallAttribution::SetData(InstallAttribution::Data::parse(
            R"({"af_status": "Non-organic", "campaign_id": "cmp-7", "media_source": "net-x", "is_first_launch": true})"));
        auto* initializer = Engine::AddComponentTo<ZendrikSDK::SDKInitializer>(
            *Engine::World::Current().CreateObject("SDKInitializer"));
        initializer->initOrder = {FIREBASE, ZDK_SERVICES};
        // The order holds two SDKs at indexes 0 and 1, so an index of 2 means both are done. The
        // check is an EXPECT because a fatal gtest assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(StepUntil([&] { return initializer->currentInitSdkIndex == 2; }));
        world->RunFor(1.0f);

        AndroidHelper::IsFBInstalled();
        AndroidHelper::IsFBMessengerInstalled();
        AndroidShareHelper::ShareToFBMessenger("https://x.test/m?u=1");
        AndroidShareHelper::ShareToOthers("https://x.test/o");
        ZendrikSDK::Others::NotchUtil::hasDeviceNotch();
        // The second call is deliberate in effect: whether or not it reaches the bridge again,
        // both journals have to agree on it.
        ZendrikSDK::Others::NotchUtil::hasDeviceNotch();
        ZendrikSDK::Core::ZendrikSDK::Instance().UpTimeSeconds();
        AndroidVmTest::SdkAndroidCalls::DeviceId();
        AndroidVmTest::SdkAndroidCalls::PlayServicesCode();
        ZendrikSDK::Core::ZendrikIdentifierPluginCallback callback([](std::string) {});
        callback.CreateProxy();

        // The journal is a local, so it must be uninstalled before it goes out of scope, or the
        // installed pointer would dangle.
        Engine::AndroidBridge::Install(nullptr);
        return journal.Lines();
    }

    std::filesystem::path previousDataPath;
    std::vector<std::unique_ptr<PlatformTest::TempFolder>> runFolders;
    std::unique_ptr<Engine::World> world;
    LogCapture log;
};

TEST_F(JniJournalTest, TheJniBridgeSeesTheCallsTheRecordingFakeSees) {
    // The SDK keeps its clock class for the process: let it be the JNI bridge's, which the fake accepts too.
    Engine::AndroidBridge::Install(&TestJavaVm::SharedBridge());
    // Called ahead of both runs so that the one-time class lookup lands in neither journal.
    // Otherwise the first run would show a lookup that the second does not make.
    ZendrikSDK::Core::ZendrikSDK::Instance().UpTimeSeconds();
    Engine::AndroidBridge::Install(nullptr);

    // The fake answers as the Java stand-ins do, so that both runs take the same course.
    Platform::RecordingAndroidBridge fake;
    const char* identifier = ZendrikSDK::Core::ZendrikSDK::IDENTIFIER_PLUGIN_CLASS;
    const char* availability = "com.google.android.gms.common.GoogleApiAvailability";
    // The getInstance answers have to be real fake objects, since getDeviceIdSync and
    // isGooglePlayServicesAvailable are then called on them.
    fake.SetAnswer(identifier, "getInstance", fake.MakeObject(identifier));
    fake.SetAnswer(identifier, "getDeviceIdSync", std::string("dev-42"));
    fake.SetAnswer(availability, "getInstance", fake.MakeObject(availability));
    fake.SetAnswer(availability, "isGooglePlayServicesAvailable", std::int32_t{9});
    fake.SetAnswer(ZendrikSDK::GameSupport::AndroidHelper::PLUGIN_CLASS, "isFBInstalled", true);
    const std::vector<std::string> overFake = HeadlessRun(fake);
    const std::vector<std::string> overJni = HeadlessRun(TestJavaVm::SharedBridge());
    // Comparing the whole lists checks number, order and arguments at once.
    EXPECT_EQ(overJni, overFake);
    // Two journals that are both empty would also be equal, so a minimum length is required. Being
    // fatal, it also guards the front() below.
    ASSERT_GE(overFake.size(), 12u);
    EXPECT_EQ(overFake.front(), "find com.corvane.gamekit.gamesupport.utils.AndroidHelper()");
    // This fixture does not derive from JniBridgeFixture, so the test checks the VM's output
    // itself and then drains the record, leaving nothing for a later test to find.
    EXPECT_EQ(TestJavaVm::TakeOutput(), "");
    TestJavaVm::TakeRecord();
}

}  // namespace
