// The start-up sequence: its order, the services platform's outcomes, the
// wait for the install source and the attribution results.
#include <gtest/gtest.h>

#include <filesystem>

#include "analytics/SDKLogsPrefs.h"
#include "engine/app/Application.h"
#include "engine/settings/PlayerPrefs.h"
#include "services/prefs/CorvanePlayerPrefs.h"
#include "tests/services/startup/StartupFixture.h"

namespace {

using Platform::InstallAttribution;
using Platform::ServicesPlatform;
using Platform::ServicesPlatformOutcome;
using ZendrikSDK::AnalyticsCalls;
using ZendrikSDK::CorvanePlayerPrefs;
using ZendrikSDK::RemoteConfigManager;
using ZendrikSDK::SDKInitializer;
using enum ZendrikSDK::ThirdPartySDK;

class SDKInitializerTest : public SdkTest::StartupFixture {};

// Both flags have to be set: one tells that the platform started, the other that analytics calls
// may go through.
bool PlatformUp() { return RemoteConfigManager::isFirebaseInitialized.load() && AnalyticsCalls::AnalyticsReady(); }

TEST_F(SDKInitializerTest, AnEmptyOrderStartsNothing) {
    auto* initializer = StartSequence({});
    world->RunFor(1.0f);
    EXPECT_EQ(initializer->currentInitSdkIndex, 0);
    EXPECT_FALSE(log.Contains("Firebase: InitializeFirebase"));
    EXPECT_FALSE(PlatformUp());
    EXPECT_EQ(initializer->SourceTests(), 0);
    // -1 is what a fresh install reads before a launch was counted; the APPSFLYER step is what
    // moves it to 0.
    EXPECT_EQ(Analytics::SDKLogsPrefs::SessionID(), -1);
}

TEST_F(SDKInitializerTest, WithoutACampaignTheSequenceWaitsAtGameServicesTestingTenTimesASecond) {
    auto* initializer = StartSequence({FIREBASE, ZDK_SERVICES});
    // One source test proves the sequence has got past FIREBASE and into ZDK_SERVICES, so the
    // platform checks below need no further waiting.
    ASSERT_TRUE(StepUntil([&] { return initializer->SourceTests() > 0; }));
    EXPECT_TRUE(PlatformUp());
    EXPECT_TRUE(log.Contains("ReportReferral  InitializeFirebaseDynamicLinks "));
    EXPECT_EQ(ServicesPlatform::DynamicLinkListenerCount(), 1);
    EXPECT_EQ(ServicesPlatform::PushListenerCount(), 2);
    // The organic conversion data arrived and set nothing.
    ASSERT_TRUE(StepUntil([] { return EventCount("appsflyer_conversion_data") == 1; }));
    EXPECT_FALSE(SDKInitializer::checkGetSourceDone());
    EXPECT_EQ(CorvanePlayerPrefs::CampaignSource(), "Default");

    const int before = initializer->SourceTests();
    world->RunFor(10.0f);
    // Ten seconds of world time at ten tests a second give about 100. The tolerance of 1 covers a
    // test that falls on either edge of the window.
    EXPECT_NEAR(initializer->SourceTests() - before, 100, 1);
    EXPECT_EQ(initializer->currentInitSdkIndex, 1);  // still at ZDK_SERVICES
}

TEST_F(SDKInitializerTest, ACampaignIsStoredOnceAndLetsTheSequenceFinish) {
    InstallAttribution::SetData(InstallAttribution::Data::parse(
        R"({"af_status": "Non-organic", "campaign_id": "cmp-7", "media_source": "net-x", "is_first_launch": true})"));
    auto* initializer = StartSequence({FIREBASE, ZDK_SERVICES});
    ASSERT_TRUE(StepUntil([&] { return initializer->currentInitSdkIndex == 2; }));
    EXPECT_EQ(CorvanePlayerPrefs::CampaignSource(), "cmp-7");
    EXPECT_EQ(CorvanePlayerPrefs::NetworkSource(), "net-x");
    // This stored mark goes with the first campaign that was kept. The second delivery below, with
    // "other" and "elsewhere", therefore adds an event but leaves cmp-7 and net-x in place.
    EXPECT_EQ(Engine::PlayerPrefs::GetInt("has_sent_conversionData", 0), 1);
    EXPECT_TRUE(log.Contains("conversionData campaign_id cmp-7"));
    EXPECT_TRUE(log.Contains("SDKInitializer: start-up sequence over"));

    // The same install hears again: logged again, nothing stored changes.
    initializer->HandleConversionData(
        InstallAttribution::Data::parse(R"({"campaign_id": "other", "media_source": "elsewhere"})"));
    EXPECT_EQ(EventCount("appsflyer_conversion_data"), 2);
    EXPECT_EQ(CorvanePlayerPrefs::CampaignSource(), "cmp-7");
    EXPECT_EQ(CorvanePlayerPrefs::NetworkSource(), "net-x");
}

TEST_F(SDKInitializerTest, ValuesOfEveryKindBecomeTextAndNullsAreSkipped) {
    // Not started: only the data handed in below arrives.
    auto* initializer =
        Engine::AddComponentTo<SDKInitializer>(*Engine::World::Current().CreateObject("SDKInitializer"));
    // Analytics calls are held back until readiness is set, so without this line the journal read
    // below would still be empty.
    AnalyticsCalls::AnalyticsReady(true);
    initializer->HandleConversionData(InstallAttribution::Data::parse(
        R"({"campaign_id": 12345, "is_first_launch": false, "cost": 1.5, "media_source": null,
            "nested": {"a": [1, "b"]}, "retargeting": true})"));
    const auto events = Platform::AnalyticsService::Journal().Events();
    ASSERT_EQ(events.size(), 1u);
    // Six keys go in and five come out, since media_source is null. Numbers keep their plain form
    // (12345, 1.5), booleans turn into True and False with a capital, and the nested object
    // becomes JSON text without spaces.
    const Platform::AnalyticsService::Parameters expected = {{"campaign_id", "12345"},
                                                             {"is_first_launch", "False"},
                                                             {"cost", "1.5"},
                                                             {"nested", R"({"a":[1,"b"]})"},
                                                             {"retargeting", "True"}};
    // The facade may add a marker parameter of its own ("test").
    auto parameters = events[0].parameters;
    std::erase_if(parameters, [](const auto& p) { return p.first == "test"; });
    EXPECT_EQ(parameters, expected);
    EXPECT_EQ(CorvanePlayerPrefs::CampaignSource(), "12345");
    EXPECT_EQ(CorvanePlayerPrefs::NetworkSource(), "Default");  // null media source
    EXPECT_FALSE(log.Contains("conversionData media_source"));

    initializer->HandleAttributionData(InstallAttribution::Data::parse(R"({"campaign_id": "x", "n": 2})"));
    EXPECT_EQ(EventCount("appsflyer_attribution_data"), 1);
    EXPECT_TRUE(log.Contains("attributionData n 2"));
    EXPECT_EQ(CorvanePlayerPrefs::CampaignSource(), "12345");  // attribution data stores nothing
}

TEST_F(SDKInitializerTest, ConversionDataComesOncePerInstall) {
    StartSequence({});
    // The marker file records that the conversion data was delivered. Waiting for it matters: a
    // relaunch before it exists would not yet count as a later launch of the same install.
    ASSERT_TRUE(StepUntil([] {
        return std::filesystem::exists(Engine::Application::PersistentDataPath() /
                                       InstallAttribution::MARKER_FILE_NAME);
    }));
    // The next launch of the same install.
    world.reset();
    ResetStandIns();
    world = std::make_unique<Engine::World>();
    auto* next = StartSequence({});
    world->RunFor(0.5f);
    // Readiness lets deferred events through to the journal. Without it a count of 0 could also
    // mean that an event was still being held back.
    AnalyticsCalls::AnalyticsReady(true);
    EXPECT_EQ(EventCount("appsflyer_conversion_data"), 0);
    EXPECT_TRUE(log.Contains("already delivered"));
    EXPECT_NE(next, nullptr);
}

TEST_F(SDKInitializerTest, EachForcedPlatformOutcome) {
    // `up` tells whether the platform should come up in the end, and `line` is a log text that has
    // to appear for that outcome.
    struct Case {
        ServicesPlatformOutcome outcome;
        bool up;
        const char* line;
    };
    const Case cases[] = {
        {ServicesPlatformOutcome::Ok, true, "Firebase: InitializeFirebase"},
        {ServicesPlatformOutcome::Repairable, true, "Firebase: Initialize Success"},
        {ServicesPlatformOutcome::Broken, false, "Could not resolve all Firebase dependencies: UnavailableOther"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.outcome));
        world.reset();  // one World at a time
        ResetStandIns();
        log.Clear();
        world = std::make_unique<Engine::World>();
        ServicesPlatform::Configure(c.outcome);
        auto* initializer = StartSequence({FIREBASE, APPSFLYER});
        // A broken platform never moves the index, so there the log line alone ends the wait. For
        // the other two outcomes both steps must also be done, which is index 2.
        ASSERT_TRUE(
            StepUntil([&] { return log.Contains(c.line) && (!c.up || initializer->currentInitSdkIndex == 2); }));
        // The checks below include things that must not have happened. The extra half second and
        // the idle workers give late work a chance to show itself first.
        world->RunFor(0.5f);
        Engine::WorkerPool::WaitIdle();
        EXPECT_EQ(PlatformUp(), c.up);
        // While the platform is down the fallback false comes back; once it is up the config holds
        // true for this key. The result therefore equals c.up in all three cases.
        EXPECT_EQ(RemoteConfigManager::GetBool("check_level_internet_connect", false), c.up);
        // The next step ran only when the platform came up.
        EXPECT_EQ(initializer->currentInitSdkIndex, c.up ? 2 : 0);
        EXPECT_EQ(log.Contains("Firebase: Initialize Success"), c.outcome == ServicesPlatformOutcome::Repairable);
        EXPECT_EQ(log.Contains(Engine::LogLevel::Error, "Could not resolve"), !c.up);
        EXPECT_FALSE(log.Contains("off the main thread"));
    }
}

TEST_F(SDKInitializerTest, TheAttributionStepCountsTheLaunch) {
    // The single step inside StartSequence is enough here, as this step waits for nothing: the
    // index is already 1 on return.
    auto* initializer = StartSequence({APPSFLYER});
    EXPECT_EQ(initializer->currentInitSdkIndex, 1);
    // The first launch counts as session 0, up from -1, and both day counters start at 0 on the
    // day of the install. The first-open mark is already used up by then.
    EXPECT_EQ(Analytics::SDKLogsPrefs::SessionID(), 0);
    EXPECT_EQ(Analytics::SDKLogsPrefs::EngageDay(), 0);
    EXPECT_EQ(Analytics::SDKLogsPrefs::DayFromInstall(), 0);
    EXPECT_FALSE(Analytics::SDKLogsPrefs::firstOpen());
}

TEST_F(SDKInitializerTest, AnOrderNamingTheSocialNetworkEndsThere) {
    auto* initializer = StartSequence({FB_SDK, APPSFLYER});
    world->RunFor(0.5f);
    // The index stays on FB_SDK, so APPSFLYER is not reached, and the session number still at -1
    // confirms it.
    EXPECT_EQ(initializer->currentInitSdkIndex, 0);
    EXPECT_EQ(Analytics::SDKLogsPrefs::SessionID(), -1);
}

}  // namespace
