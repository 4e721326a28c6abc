#include <gtest/gtest.h>

#include <stdexcept>

#include "analytics/GameAnalytics.h"
#include "analytics/ServerAnalytics.h"
#include "analytics/serverlog/ServerLogChannel.h"
#include "engine/threading/MainThreadDispatcher.h"
#include "engine/threading/WorkerPool.h"
#include "platform/analytics/AnalyticsService.h"
#include "services/prefs/CorvanePlayerPrefs.h"
#include "tests/support/SdkSandbox.h"

using Analytics::GameAnalytics;
using Analytics::GAMEPLAY_STATE;
using Analytics::ServerAnalytics;
using Platform::AnalyticsService;

namespace {

// GameAnalytics, ServerAnalytics, the service journal and the dispatcher are all shared by the
// whole process, so each is reset around every test.
class GameAnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test thread has to count as the main thread, or setting the readiness flag would be
        // queued instead of acting at once.
        Engine::MainThreadDispatcher::MarkMainThread();
        GameAnalytics::ResetForTesting();
        ServerAnalytics::ResetForTesting();
        AnalyticsService::Journal().Clear();
        AnalyticsService::SetThrowOnCall(false);
    }
    void TearDown() override {
        AnalyticsService::SetThrowOnCall(false);
        GameAnalytics::ResetForTesting();
        ServerAnalytics::ResetForTesting();
        Engine::MainThreadDispatcher::Clear();
    }
    using Parameters = std::vector<std::pair<std::string, std::string>>;
    // Parameters stay a list of pairs, not a map, so that comparisons also check their order.
    static std::vector<std::pair<std::string, Parameters>> Received() {
        std::vector<std::pair<std::string, Parameters>> out;
        for (const auto& e : AnalyticsService::Journal().Events()) out.emplace_back(e.name, e.parameters);
        return out;
    }
    SdkTest::SdkSandbox sandbox;
};

TEST_F(GameAnalyticsTest, CallsBeforeReadinessArriveInCallOrderWithTheTestParameterLast) {
    // "zeta" before "alpha" would come out swapped if the parameters were sorted on the way.
    GameAnalytics::LogEventFirebase("appsflyer_conversion_data", {{"zeta", "1"}, {"alpha", "2"}});
    GameAnalytics::LogFirebaseDirectly("direct");
    GameAnalytics::LogEventFirebase("second", {});
    GameAnalytics::LogEventFirebase("third", {{"b", "x"}, {"a", "y"}});
    EXPECT_TRUE(Received().empty());
    EXPECT_EQ(GameAnalytics::DeferredCount(), 4u);

    GameAnalytics::isFirebaseInitialized(true);
    const std::vector<std::pair<std::string, Parameters>> expected = {
        {"appsflyer_conversion_data", {{"zeta", "1"}, {"alpha", "2"}, {"test", "True"}}},
        {"direct", {}},
        {"second", {{"test", "True"}}},
        {"third", {{"b", "x"}, {"a", "y"}, {"test", "True"}}},
    };
    EXPECT_EQ(Received(), expected);
    EXPECT_EQ(GameAnalytics::DeferredCount(), 0u);
    // The stand-in's journal keeps that order in what it reports, too.
    const auto json = AnalyticsService::Journal().ToJson();
    // The dumped text is compared, since comparing parsed objects could hide a change of key
    // order.
    EXPECT_EQ(json[0]["parameters"].dump(), R"({"zeta":"1","alpha":"2","test":"True"})");

    // Ready: straight through; setting the flag again replays nothing.
    GameAnalytics::LogEventFirebase("later", {});
    GameAnalytics::isFirebaseInitialized(true);
    // Four replayed events and "later" make 5; a second replay would raise the number.
    EXPECT_EQ(Received().size(), 5u);
}

TEST_F(GameAnalyticsTest, ADeferredSetUserIdSetsTheIdCurrentAtReadiness) {
    ZendrikSDK::CorvanePlayerPrefs::PlayerId(-1);
    // The argument is not used: the id comes from the player prefs when the call is carried out,
    // which for a deferred call is at readiness. So 321 arrives, not -1 or "ignored".
    GameAnalytics::SetUserID("ignored");
    ZendrikSDK::CorvanePlayerPrefs::PlayerId(321);  // registration in between
    GameAnalytics::isFirebaseInitialized(true);
    EXPECT_EQ(AnalyticsService::UserId(), "321");
    ZendrikSDK::CorvanePlayerPrefs::PlayerId(322);
    GameAnalytics::SetUserID("");
    EXPECT_EQ(AnalyticsService::UserId(), "322");
}

TEST_F(GameAnalyticsTest, AServiceFailureInADirectCallReachesTheCallerButNotAcrossDeferredCalls) {
    GameAnalytics::isFirebaseInitialized(true);
    AnalyticsService::SetThrowOnCall(true);
    EXPECT_THROW(GameAnalytics::LogEventFirebase("e", {}), std::runtime_error);
    EXPECT_THROW(GameAnalytics::LogFirebaseDirectly("e"), std::runtime_error);
    EXPECT_THROW(GameAnalytics::SetUserID(""), std::runtime_error);

    // Deferred calls: a failure is logged inside the drain, which still
    // empties the list and does not throw at the start-up sequence.
    GameAnalytics::isFirebaseInitialized(false);
    GameAnalytics::LogEventFirebase("fails", {});
    GameAnalytics::LogEventFirebase("fails too", {});
    EXPECT_NO_THROW(GameAnalytics::isFirebaseInitialized(true));
    EXPECT_EQ(GameAnalytics::DeferredCount(), 0u);
    AnalyticsService::SetThrowOnCall(false);
    GameAnalytics::LogEventFirebase("arrives", {});
    // Only the last event is in the journal: the two that failed in the drain are lost, not kept
    // for another try.
    ASSERT_EQ(Received().size(), 1u);
    EXPECT_EQ(Received()[0].first, "arrives");
}

// The last row uses a state value without a name. It sends no event, but its gameplay record is
// still written, with the number itself, "9", as the result.
TEST_F(GameAnalyticsTest, LevelProgressGivesAnEventForNamedStatesAndAGameplayRecordAlways) {
    GameAnalytics::isFirebaseInitialized(true);
    struct Case {
        int level;
        int state;
        const char* event;  // "" for none
        const char* result;
    };
    const Case cases[] = {
        {12, 0, "win_level_12", "WIN"},         {3, 1, "lose_level_3", "LOSE"},
        {4, 2, "replay_level_4", "REPLAY"},     {5, 3, "first_pass_level_5", "PASS_FIRSTTIME"},
        {6, 4, "start_level_6", "START_LEVEL"}, {7, 9, "", "9"},
    };
    for (const Case& c : cases) GameAnalytics::LogGammeplayData(c.level, static_cast<GAMEPLAY_STATE>(c.state), false);
    std::vector<std::pair<std::string, Parameters>> expected;
    for (const Case& c : cases)
        if (*c.event) expected.push_back({c.event, {{"test", "True"}}});
    // Five of the six rows name an event, and they arrive in the order of the calls.
    EXPECT_EQ(Received(), expected);

    // Records are written in the background, so reading them before this wait could miss some.
    ServerAnalytics::WaitForWrites();
    const auto records = ServerAnalytics::AnalyticsLevel().Records();
    // Stops on a mismatch, because the loop pairs records and cases by index.
    ASSERT_EQ(records.size(), std::size(cases));
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto data = nlohmann::json::parse(records[i])["data"];
        EXPECT_EQ(data["level"], cases[i].level);
        EXPECT_EQ(data["result"], cases[i].result);
    }
}

TEST_F(GameAnalyticsTest, TheReadinessFlagWrittenOnAWorkerLandsOnTheMainThread) {
#ifdef NDEBUG
    GameAnalytics::LogFirebaseDirectly("deferred");
    Engine::WorkerPool::Run([] { GameAnalytics::isFirebaseInitialized(true); });
    // Waiting for the worker makes the next check mean something: the flag is still false although
    // the write has run, so it was queued for the main thread.
    Engine::WorkerPool::WaitIdle();
    EXPECT_FALSE(GameAnalytics::isFirebaseInitialized());
    EXPECT_TRUE(Received().empty());
    Engine::MainThreadDispatcher::Drain();
    EXPECT_TRUE(GameAnalytics::isFirebaseInitialized());
    EXPECT_EQ(Received().size(), 1u);
#else
    GTEST_SKIP() << "debug builds assert instead";
#endif
}

}  // namespace
