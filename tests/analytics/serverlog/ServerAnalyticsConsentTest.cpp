// The server event log under the player's analytics choice: held while it is
// still to be made, sent once granted, dropped (and never queued again) once
// refused.
#include <gtest/gtest.h>

#include "analytics/serverlog/ServerLogChannel.h"
#include "services/privacy/Privacy.h"
#include "tests/analytics/serverlog/ServerLogFixture.h"

using Analytics::ServerAnalytics;
using ZendrikSDK::ConsentMode;
using ZendrikSDK::ConsentPurpose;
using ZendrikSDK::Privacy;

namespace {

constexpr const char* CONSENT_LEVEL_PATH = "/v4/eventlog/level";
constexpr const char* CONSENT_AD_PATH = "/v4/eventlog/ad";

class ServerAnalyticsConsentTest : public ServerLogFixture {
protected:
    // The choice is cleared and the build mode set before the two channels are initialised, so
    // each test starts with consent required and no answer given.
    void SetUp() override {
        ServerLogFixture::SetUp();
        Privacy::ResetForTesting();
        Privacy::SetBuildMode(ConsentMode::Required);
        ServerAnalytics::InitAnalyticsAds();
        ServerAnalytics::InitAnalyticsGameplay();
    }
    void TearDown() override {
        // The choice is static state that outlives the fixture object, so it is cleared here to
        // keep it from reaching the next test in the process.
        Privacy::ResetForTesting();
        ServerLogFixture::TearDown();
    }
    // Logs `count` gameplay records with levels counting up from `first`, plus one ad record, then
    // steps until the gameplay futures are ready. A failed ASSERT in here ends only this helper,
    // not the calling test.
    void LogLevels(int count, int first) {
        std::vector<std::shared_future<void>> decided;
        for (int i = 0; i < count; ++i)
            decided.push_back(ServerAnalytics::LogAnalyticsGameplay(Gameplay(first + i), false));
        (void)LogAd("ad-unit");
        ServerAnalytics::WaitForWrites();
        ASSERT_TRUE(StepUntil([&] {
            for (auto& f : decided)
                if (f.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
            return true;
        }));
    }
};

TEST_F(ServerAnalyticsConsentTest, HeldOnTheDeviceUntilGrantedThenSent) {
    LogLevels(6, 1);
    StepFrames(10);
    EXPECT_EQ(server->Count(CONSENT_LEVEL_PATH), 0u);
    EXPECT_EQ(server->Count(CONSENT_AD_PATH), 0u);
    EXPECT_EQ(FileRecords(ServerAnalytics::gameDataLogPath).size(), 6u) << "held records are kept in the file";

    Privacy::ChooseAll(true);
    ASSERT_TRUE(
        StepUntil([&] { return server->Count(CONSENT_LEVEL_PATH) == 1 && server->Count(CONSENT_AD_PATH) == 1; }));
    // The six held records travel in a single post, not in one post each.
    EXPECT_EQ(server->Posts(CONSENT_LEVEL_PATH)[0].events.size(), 6u);
}

TEST_F(ServerAnalyticsConsentTest, RefusingDropsWhatWasHeldAndQueuesNothingMore) {
    LogLevels(3, 1);
    // One refusal among the three answers is enough to empty both queues and both files.
    Privacy::ChooseEach(false, true, true);
    ServerAnalytics::WaitForWrites();
    EXPECT_EQ(ServerAnalytics::AnalyticsLevel().Size(), 0u);
    EXPECT_EQ(ServerAnalytics::AnalyticsAds().Size(), 0u);
    EXPECT_EQ(FileRecords(ServerAnalytics::gameDataLogPath).size(), 0u);
    EXPECT_EQ(FileRecords(ServerAnalytics::adLogPath).size(), 0u);

    // The helper still waits for its futures, so a refused record has to resolve them even though
    // it is never queued.
    LogLevels(6, 10);
    StepFrames(10);
    EXPECT_EQ(ServerAnalytics::AnalyticsLevel().Size(), 0u);
    EXPECT_EQ(server->Count(CONSENT_LEVEL_PATH), 0u);
    EXPECT_EQ(server->Count(CONSENT_AD_PATH), 0u);
}

TEST_F(ServerAnalyticsConsentTest, ARefusalStoredInAnEarlierRunEmptiesTheFileAtStart) {
    WriteFile(ServerAnalytics::gameDataLogPath, R"([{"userId":4711,"data":{"level":3}}])"
                                                "\n");
    Privacy::Choose(ConsentPurpose::Analytics, false);
    // The reset comes after the refusal is stored, so the newly started channel meets it together
    // with the file written above.
    ServerAnalytics::ResetForTesting();
    ServerAnalytics::InitAnalyticsGameplay();
    ServerAnalytics::WaitForWrites();
    EXPECT_EQ(FileRecords(ServerAnalytics::gameDataLogPath).size(), 0u);
}

}  // namespace
