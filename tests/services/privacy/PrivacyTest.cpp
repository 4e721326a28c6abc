// The player's privacy choices: what each mode makes of a choice never made,
// how choices are stored, and what follows them.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "engine/settings/PlayerPrefs.h"
#include "engine/threading/WorkerPool.h"
#include "platform/analytics/AnalyticsService.h"
#include "platform/remoteconfig/RemoteConfigService.h"
#include "services/privacy/Privacy.h"
#include "services/remoteconfig/RemoteConfigManager.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SdkSandbox.h"

namespace {

using namespace std::chrono_literals;
using ZendrikSDK::ConsentMode;
using ZendrikSDK::ConsentPurpose;
using ZendrikSDK::ConsentState;
using ZendrikSDK::DateTime;
using ZendrikSDK::Privacy;
using ZendrikSDK::RemoteConfigManager;

// Privacy and RemoteConfigManager keep static state that outlives a test, so Clean runs both
// before and after each one.
class PrivacyTest : public ::testing::Test {
protected:
    PrivacyTest() { Clean(); }
    // A refused analytics choice can leave collection switched off for the whole process, so it is
    // switched on again for later tests.
    ~PrivacyTest() override {
        Clean();
        Platform::AnalyticsService::SetAnalyticsCollectionEnabled(true);
    }
    // The worker pool is waited for first; a fetch still running could otherwise write into state
    // that has just been reset. It is static and repeatable, and the table of remote settings
    // calls it once per row.
    static void Clean() {
        Engine::WorkerPool::WaitIdle();
        Privacy::ResetForTesting();
        RemoteConfigManager::Reset();
        RemoteConfigManager::Service().SetConfigFile({});
        RemoteConfigManager::Service().ReloadFromDisk();
    }
    // The remote values a fetch at start-up activates.
    void RemoteValues(const std::string& json) {
        const auto file = sandbox.Folder() / "remote.json";
        // The temporary stream closes at the end of this statement, so the JSON is complete on
        // disk before the service gets the path. Truncation lets later rows reuse the file name.
        std::ofstream(file, std::ios::trunc) << json;
        RemoteConfigManager::Service().SetConfigFile(file);
        // Must be raised before InitializeRemoteConfig, which otherwise fills the defaults without
        // making the service answer.
        RemoteConfigManager::isFirebaseInitialized = true;
        RemoteConfigManager::InitializeRemoteConfig();
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!RemoteConfigManager::firebaseFectchComplete) {
            // A fatal check returns from this helper alone; the calling test goes on with the
            // failure recorded.
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "fetch never completed";
            std::this_thread::sleep_for(1ms);
        }
        Engine::WorkerPool::WaitIdle();
    }

    SdkTest::SdkSandbox sandbox;
    LogCapture log;
};

// Stored 1 grants and 2 refuses in both modes. The modes differ where no choice was made: Implied
// allows and does not ask, Required withholds and asks. Required with 7 therefore gives Allows
// false and Pending true, as with 0.
TEST_F(PrivacyTest, WhatAStoredChoiceAllowsInEachMode) {
    struct Case {
        ConsentMode mode;
        int stored;  // -1: never stored
        bool allows;
        bool pending;
    };
    const Case cases[] = {
        {ConsentMode::Implied, -1, true, false},  {ConsentMode::Implied, 1, true, false},
        {ConsentMode::Implied, 2, false, false},  {ConsentMode::Required, -1, false, true},
        {ConsentMode::Required, 0, false, true},  {ConsentMode::Required, 1, true, false},
        {ConsentMode::Required, 2, false, false}, {ConsentMode::Required, 7, false, true},
    };
    for (const Case& c : cases) {
        Engine::PlayerPrefs::DeleteAll();
        Privacy::SetBuildMode(c.mode);
        // Written straight into the settings so that the table can also hold values that are no
        // choice, such as 7.
        if (c.stored >= 0) Engine::PlayerPrefs::SetInt(Privacy::ANALYTICS_KEY, c.stored);
        SCOPED_TRACE(std::string(Privacy::ModeName(c.mode)) + " stored " + std::to_string(c.stored));
        EXPECT_EQ(Privacy::Allows(ConsentPurpose::Analytics), c.allows);
        EXPECT_EQ(Privacy::Pending(ConsentPurpose::Analytics), c.pending);
        // The other purposes are untouched by this one.
        EXPECT_EQ(Privacy::Allows(ConsentPurpose::PersonalisedAds), c.mode == ConsentMode::Implied);
    }
    // An unknown stored value is asked again, with a line saying so.
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "privacy_consent_analytics 7 is no known choice"));
}

TEST_F(PrivacyTest, ChoicesAreStoredWithTheirTimeAndRaiseOneChangeEach) {
    Privacy::SetBuildMode(ConsentMode::Required);
    EXPECT_TRUE(Privacy::NeedsAsking());
    // MinValue is the answer for a purpose never chosen.
    EXPECT_EQ(Privacy::ChosenAt(ConsentPurpose::Analytics), DateTime::MinValue());
    int changes = 0;
    const int id = Privacy::OnChanged.Add([&] { ++changes; });

    const DateTime before = DateTime::UtcNow();
    Privacy::ChooseEach(true, false, false);
    // Three purposes stored by one call raise a single change, not three.
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(Privacy::NeedsAsking());
    EXPECT_EQ(Privacy::Stored(ConsentPurpose::Analytics), ConsentState::Granted);
    EXPECT_EQ(Privacy::Stored(ConsentPurpose::PersonalisedAds), ConsentState::Refused);
    EXPECT_EQ(Privacy::Stored(ConsentPurpose::AdvertisingId), ConsentState::Refused);
    // The key and the 2 for a refusal are spelled out here. A change to either would misread
    // choices already stored on devices, and this line would fail.
    EXPECT_EQ(Engine::PlayerPrefs::GetInt("privacy_consent_ads", -1), 2);
    // A time kept in whole seconds can lie up to a second before the clock reading, so that much
    // slack is allowed.
    EXPECT_GE(Privacy::ChosenAt(ConsentPurpose::PersonalisedAds).Ticks(), before.Ticks() - DateTime::TICKS_PER_SECOND);

    // The same choice again changes nothing; a different one is raised.
    Privacy::Choose(ConsentPurpose::Analytics, true);
    EXPECT_EQ(changes, 1);
    Privacy::Choose(ConsentPurpose::PersonalisedAds, true);
    EXPECT_EQ(changes, 2);
    // The handler captures a local by reference, so it must be gone before the test returns.
    Privacy::OnChanged.Remove(id);
}

// The stricter mode wins: Implied with a remote "required" becomes Required, while Required with a
// remote "implied" stays as it is. Letter case does not matter, and an unknown word leaves the
// build's mode in force with a warning.
TEST_F(PrivacyTest, TheRemoteSettingCanOnlyMakeTheModeStricter) {
    struct Case {
        ConsentMode build;
        const char* remote;
        ConsentMode expected;
    };
    const Case cases[] = {
        {ConsentMode::Implied, R"({})", ConsentMode::Implied},
        {ConsentMode::Implied, R"({"consentMode": "required"})", ConsentMode::Required},
        {ConsentMode::Implied, R"({"consentMode": "Required"})", ConsentMode::Required},
        {ConsentMode::Required, R"({"consentMode": "implied"})", ConsentMode::Required},
        {ConsentMode::Implied, R"({"consentMode": "sometimes"})", ConsentMode::Implied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remote);
        Clean();
        // Has to follow Clean, which resets Privacy.
        Privacy::SetBuildMode(c.build);
        RemoteValues(c.remote);
        EXPECT_EQ(Privacy::Mode(), c.expected);
    }
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "remote consentMode \"sometimes\""));
}

TEST_F(PrivacyTest, AnalyticsCollectionFollowsTheAnalyticsChoice) {
    // Comes before the first choice so that the changes below reach the analytics service.
    Privacy::Install();
    Privacy::SetBuildMode(ConsentMode::Implied);
    Privacy::Choose(ConsentPurpose::Analytics, false);
    EXPECT_FALSE(Platform::AnalyticsService::AnalyticsCollectionEnabled());
    // Counted after the refusal, so an event logged by the change itself would not be taken for
    // the refused one.
    const std::size_t before = Platform::AnalyticsService::Journal().Events().size();
    Platform::AnalyticsService::LogEvent("refused_event");
    EXPECT_EQ(Platform::AnalyticsService::Journal().Events().size(), before);

    Privacy::Choose(ConsentPurpose::Analytics, true);
    EXPECT_TRUE(Platform::AnalyticsService::AnalyticsCollectionEnabled());
    Platform::AnalyticsService::LogEvent("granted_event");
    // Exactly one more event also shows that the refused one was dropped for good and not held
    // back until the grant.
    EXPECT_EQ(Platform::AnalyticsService::Journal().Events().size(), before + 1);
}

}  // namespace
