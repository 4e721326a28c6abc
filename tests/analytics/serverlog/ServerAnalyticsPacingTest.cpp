// How uploads are paced: a backlog drains in one go, failures back off (and
// the channel retries by itself), a request that never ends times out
// without holding the other channel, and the end of a session sends what
// is queued whatever the threshold.
#include <gtest/gtest.h>

#include <mutex>
#include <sstream>

#include "analytics/serverlog/ServerLogChannel.h"
#include "engine/app/AppLifecycle.h"
#include "engine/web/BackendAddress.h"
#include "services/network/RestClient.h"
#include "tests/analytics/serverlog/ServerLogFixture.h"
#include "tests/support/UnusedPort.h"

using Analytics::ServerAnalytics;
using Analytics::ServerLogChannel;
using Engine::AppLifecycle;
using ZendrikSDK::Network::RestClient;

namespace {

// Log lines seen while a pacing test runs (the fixture's own capture is replaced).
std::mutex pacedLinesMutex;
std::vector<std::string> pacedLines;

void CapturePacedLines(Engine::LogLevel, std::string_view line) {
    std::lock_guard lock(pacedLinesMutex);
    pacedLines.emplace_back(line);
}

bool Logged(std::string_view fragment) {
    std::lock_guard lock(pacedLinesMutex);
    return std::any_of(pacedLines.begin(), pacedLines.end(),
                       [&](const std::string& line) { return line.find(fragment) != std::string::npos; });
}

constexpr const char* LEVEL_PATH = "/v4/eventlog/level";
constexpr const char* ADS_PATH = "/v4/eventlog/ad";

class ServerAnalyticsPacingTest : public ServerLogFixture {
protected:
    void SetUp() override {
        ServerLogFixture::SetUp();
        previousTimeouts = RestClient::CurrentTimeouts();
        {
            std::lock_guard lock(pacedLinesMutex);
            pacedLines.clear();
        }
        Engine::Debug::SetCaptureSink(&CapturePacedLines);
    }
    void TearDown() override {
        RestClient::SetTimeouts(previousTimeouts);
        ServerLogFixture::TearDown();
    }

    // Gameplay records with levels first, first + 1, ...; waits for each decision.
    void LogGameplay(int count, int first = 1, bool forceSend = false) {
        std::vector<std::shared_future<void>> decided;
        for (int i = 0; i < count; ++i)
            decided.push_back(ServerAnalytics::LogAnalyticsGameplay(Gameplay(first + i), forceSend));
        ASSERT_TRUE(StepUntil([&] {
            for (auto& f : decided)
                if (f.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
            return true;
        }));
    }
    // Game time, a frame at a time (the channel's retry timer runs on it).
    void StepSeconds(double seconds) {
        const double until = world->GameTime() + seconds;
        while (world->GameTime() < until) {
            world->Step();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    static std::vector<int> Levels(const std::vector<EventLogServer::Post>& posts) {
        std::vector<int> levels;
        for (const auto& post : posts)
            for (const auto& e : post.events) levels.push_back(e["data"]["level"].get<int>());
        return levels;
    }
    // The channel's wait before its next attempt, in seconds from now.
    double Wait() const { return ServerAnalytics::AnalyticsLevel().NextAttemptAt() - world->GameTime(); }
    // An earlier run's gameplay file with `count` records, levels 1..count.
    void WriteBacklog(int count) const {
        std::ostringstream text;
        text << '[';
        for (int i = 1; i <= count; ++i) {
            if (i > 1) text << ',';
            text << R"({"userId":-1,"sessionId":0,"appVersion":"0.1.0","eventAt":)" << i << R"(,"data":{"level":)" << i
                 << R"(,"result":"WIN"}})";
        }
        text << "]\n";
        WriteFile(ServerAnalytics::gameDataLogPath, text.str());
    }

    RestClient::Timeouts previousTimeouts;
};

TEST_F(ServerAnalyticsPacingTest, ABacklogDrainsInOneDecisionOneBatchAtATime) {
    ServerAnalytics::ResetForTesting();
    WriteBacklog(1200);
    AllowUploads(true, true);
    LogGameplay(1, 1201, true);
    ASSERT_TRUE(StepUntil([] { return ServerAnalytics::AnalyticsLevel().Size() == 0; }));
    const auto posts = server->Posts(LEVEL_PATH);
    std::vector<std::size_t> sizes;
    for (const auto& post : posts) sizes.push_back(post.events.size());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{500, 500, 201}));
    std::vector<int> expected(1201);
    for (int i = 0; i < 1201; ++i) expected[static_cast<std::size_t>(i)] = i + 1;
    EXPECT_EQ(Levels(posts), expected) << "every record once, oldest first";
    EXPECT_EQ(FileText(ServerAnalytics::gameDataLogPath), "\n");
    StepFrames(5);
    EXPECT_EQ(server->Count(LEVEL_PATH), 3u) << "an empty queue sends nothing more";
}

// Each failure in a row doubles the wait (with jitter below it); a decision
// during the wait sends nothing; the channel's own retry goes when it ends,
// and the first 200 forgets the failures.
TEST_F(ServerAnalyticsPacingTest, FailuresBackOffExponentiallyAndTheChannelRetriesByItself) {
    struct Case {
        const char* name;
        int status;  // 0: the connection is refused
    };
    for (const Case c :
         {Case{"refused", 0}, Case{"500", 500}, Case{"401", 401}, Case{"503 without Retry-After", 503}}) {
        SCOPED_TRACE(c.name);
        ServerAnalytics::ResetForTesting();
        std::filesystem::remove(FilePath(ServerAnalytics::gameDataLogPath));
        auto fresh = std::make_unique<EventLogServer>();
        server.swap(fresh);
        fresh.reset();
        Engine::BackendAddress::Set(c.status == 0 ? "http://127.0.0.1:" + std::to_string(SdkTest::UnusedPort())
                                                  : server->BaseUrl());
        if (c.status != 0) server->Answer(LEVEL_PATH, c.status);
        AllowUploads(true, true);
        LogGameplay(5);

        const ServerLogChannel& channel = ServerAnalytics::AnalyticsLevel();
        double previous = 0;
        for (int failure = 1; failure <= 3; ++failure) {
            ASSERT_TRUE(StepUntil([&] { return channel.FailuresInARow() == failure && !channel.UploadInFlight(); }));
            const double wait = Wait();
            const double full = ServerLogChannel::BACKOFF_BASE_SECONDS * (1 << (failure - 1));
            // Measured a few frames after the failure.
            EXPECT_GE(wait, full * (1.0 - ServerLogChannel::BACKOFF_JITTER) - 0.25) << "failure " << failure;
            EXPECT_LE(wait, full + 0.05) << "failure " << failure;
            EXPECT_GT(wait, previous * 0.99 - full * 0.5);
            previous = wait;
            // A decision inside the wait sends nothing.
            const std::size_t attempts = server->Count(LEVEL_PATH);
            LogGameplay(1, 100 + failure, true);
            StepFrames(3);
            if (c.status != 0) {
                EXPECT_EQ(server->Count(LEVEL_PATH), attempts);
            }
            EXPECT_EQ(channel.FailuresInARow(), failure);
            StepSeconds(wait + 0.1);  // then the channel's own retry
        }
        ASSERT_TRUE(StepUntil([&] { return channel.FailuresInARow() == 4 && !channel.UploadInFlight(); }));
        EXPECT_EQ(ServerAnalytics::AnalyticsLevel().Size(), 8u) << "nothing is lost";
        if (c.status != 0) {
            EXPECT_EQ(server->Count(LEVEL_PATH), 4u);
        }

        Engine::BackendAddress::Set(server->BaseUrl());
        server->Answer(LEVEL_PATH, 200);
        StepSeconds(Wait() + 0.1);
        ASSERT_TRUE(StepUntil([] { return ServerAnalytics::AnalyticsLevel().Size() == 0; }));
        EXPECT_EQ(channel.FailuresInARow(), 0);
        EXPECT_EQ(channel.NextAttemptAt(), 0.0);
    }
}

TEST_F(ServerAnalyticsPacingTest, TheJitterIsTheSameForTheSameSeed) {
    server->Answer(LEVEL_PATH, 500);
    std::vector<std::vector<double>> runs;
    for (int run = 0; run < 2; ++run) {
        ServerAnalytics::ResetForTesting();
        ServerAnalytics::AnalyticsLevel().SeedJitter(2024);
        std::filesystem::remove(FilePath(ServerAnalytics::gameDataLogPath));
        AllowUploads(true, true);
        LogGameplay(5);
        std::vector<double> waits;
        for (int failure = 1; failure <= 3; ++failure) {
            ASSERT_TRUE(StepUntil([&] {
                return ServerAnalytics::AnalyticsLevel().FailuresInARow() == failure &&
                       !ServerAnalytics::AnalyticsLevel().UploadInFlight();
            }));
            waits.push_back(Wait() / (ServerLogChannel::BACKOFF_BASE_SECONDS * (1 << (failure - 1))));
            StepSeconds(Wait() + 0.1);
        }
        runs.push_back(waits);
    }
    ASSERT_EQ(runs[0].size(), 3u);
    // A wait is read a few frames after its failure (more of them on a slow,
    // sanitized build); seeds that differ give jitters apart by up to 0.5.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(runs[0][i], runs[1][i], 0.1) << i;
    EXPECT_FALSE(runs[0][0] == runs[0][1] && runs[0][1] == runs[0][2]) << "a spread, not a constant";
}

// 429 and 503 wait at least what the server asks; the session's end does
// not go past that, though it does go past a plain back-off.
TEST_F(ServerAnalyticsPacingTest, RetryAfterOf429And503IsHonouredEvenAtTheSessionsEnd) {
    struct Case {
        int status;
        const char* retryAfter;
        bool honoured;
    };
    for (const Case c : {Case{429, "40", true}, Case{503, "40", true}, Case{500, "40", false}}) {
        SCOPED_TRACE(std::to_string(c.status));
        ServerAnalytics::ResetForTesting();
        std::filesystem::remove(FilePath(ServerAnalytics::gameDataLogPath));
        auto fresh = std::make_unique<EventLogServer>();
        server.swap(fresh);
        fresh.reset();
        Engine::BackendAddress::Set(server->BaseUrl());
        server->Answer(LEVEL_PATH, c.status, -1, c.retryAfter);
        AllowUploads(true, true);
        LogGameplay(5);
        ASSERT_TRUE(StepUntil([] {
            return ServerAnalytics::AnalyticsLevel().FailuresInARow() == 1 &&
                   !ServerAnalytics::AnalyticsLevel().UploadInFlight();
        }));
        if (c.honoured) {
            EXPECT_NEAR(Wait(), 40.0, 0.1);
        } else {
            EXPECT_LE(Wait(), ServerLogChannel::BACKOFF_BASE_SECONDS + 0.05);
        }
        server->Answer(LEVEL_PATH, 200);
        AppLifecycle::EndSession(AppLifecycle::SessionEnd::Background);
        StepFrames(5);
        EXPECT_EQ(server->Count(LEVEL_PATH), c.honoured ? 1u : 2u);
        if (!c.honoured) continue;
        StepSeconds(40.2);
        ASSERT_TRUE(StepUntil([] { return ServerAnalytics::AnalyticsLevel().Size() == 0; }));
        EXPECT_EQ(server->Count(LEVEL_PATH), 2u);
    }
}

// One channel's request that never ends times out; meanwhile the other
// channel uploads, and after the time-out the hung one retries and delivers.
TEST_F(ServerAnalyticsPacingTest, AHangingUploadTimesOutWithoutHoldingTheOtherChannel) {
    RestClient::SetTimeouts({1000, 400});
    server->Hang(LEVEL_PATH, true);
    ASSERT_TRUE(LogAd("a1").get());
    LogGameplay(5);
    ASSERT_TRUE(StepUntil([] { return ServerAnalytics::AnalyticsAds().Size() == 0; })) << "the ad channel went on";
    EXPECT_EQ(server->Count(ADS_PATH), 1u);
    ASSERT_TRUE(StepUntil([] {
        return ServerAnalytics::AnalyticsLevel().FailuresInARow() == 1 &&
               !ServerAnalytics::AnalyticsLevel().UploadInFlight();
    }));
    EXPECT_EQ(ServerAnalytics::AnalyticsLevel().Size(), 5u);
    EXPECT_TRUE(Logged("timed out"));

    server->Hang(LEVEL_PATH, false);
    ASSERT_TRUE(LogAd("a2").get());
    StepSeconds(Wait() + 0.1);
    ASSERT_TRUE(StepUntil([] { return ServerAnalytics::AnalyticsLevel().Size() == 0; }));
    EXPECT_EQ(Levels(server->Posts(LEVEL_PATH)), (std::vector<int>{1, 2, 3, 4, 5, 1, 2, 3, 4, 5}));
}

TEST_F(ServerAnalyticsPacingTest, TheSessionsEndSendsBothChannelsBelowTheThreshold) {
    for (const auto why : {AppLifecycle::SessionEnd::Background, AppLifecycle::SessionEnd::Terminating,
                           AppLifecycle::SessionEnd::Hidden}) {
        SCOPED_TRACE(std::string(AppLifecycle::NameOf(why)));
        ServerAnalytics::event_count = 0;  // each round stays below the threshold
        const std::size_t levelPosts = server->Count(LEVEL_PATH);
        const std::size_t adPosts = server->Count(ADS_PATH);
        ASSERT_TRUE(LogAd("a").get());
        LogGameplay(2);
        StepFrames(3);
        EXPECT_EQ(server->Count(LEVEL_PATH), levelPosts) << "below the threshold";
        AppLifecycle::EndSession(why);
        // Started, not waited for: the answers come in later frames.
        EXPECT_TRUE(ServerAnalytics::AnalyticsLevel().UploadInFlight());
        EXPECT_TRUE(ServerAnalytics::AnalyticsAds().UploadInFlight());
        ASSERT_TRUE(StepUntil([] {
            return ServerAnalytics::AnalyticsLevel().Size() == 0 && ServerAnalytics::AnalyticsAds().Size() == 0;
        }));
        EXPECT_EQ(server->Count(LEVEL_PATH), levelPosts + 1);
        EXPECT_EQ(server->Count(ADS_PATH), adPosts + 1);
    }
    // Not allowed: nothing goes, nothing is lost.
    AllowUploads(true, false);
    LogGameplay(2);
    const std::size_t before = server->Count();
    AppLifecycle::EndSession(AppLifecycle::SessionEnd::Background);
    StepFrames(5);
    EXPECT_EQ(server->Count(), before);
    EXPECT_EQ(ServerAnalytics::AnalyticsLevel().Size(), 2u);
}

// At a normal exit the answers are taken before the process may end; a
// request that does not end in time is cut at the deadline and its records
// stay queued for the next launch.
TEST_F(ServerAnalyticsPacingTest, AtExitTheAnswersAreTakenBeforeReturning) {
    ASSERT_TRUE(LogAd("a").get());
    LogGameplay(2);
    AppLifecycle::EndSession(AppLifecycle::SessionEnd::Exit);
    EXPECT_FALSE(ServerAnalytics::AnalyticsLevel().UploadInFlight());
    EXPECT_EQ(ServerAnalytics::AnalyticsLevel().Size(), 0u);
    EXPECT_EQ(ServerAnalytics::AnalyticsAds().Size(), 0u);
    EXPECT_EQ(FileText(ServerAnalytics::gameDataLogPath), "\n");
    EXPECT_EQ(FileText(ServerAnalytics::adLogPath), "\n");

    server->Hang(LEVEL_PATH, true);
    LogGameplay(2, 3);
    AppLifecycle::EndSession(AppLifecycle::SessionEnd::Exit);
    EXPECT_EQ(ServerAnalytics::AnalyticsLevel().Size(), 2u);
    EXPECT_EQ(FileRecords(ServerAnalytics::gameDataLogPath).size(), 2u);
    EXPECT_FALSE(ServerAnalytics::AnalyticsLevel().UploadInFlight());
    EXPECT_TRUE(Logged("timed out"));
    server->Hang(LEVEL_PATH, false);
}

// Switched on again under another identity (a registration anew): the queue
// is restamped and sent at once, past the old identity's back-off; switched
// on again as the same player, nothing goes before the threshold.
TEST_F(ServerAnalyticsPacingTest, ANewIdentityInTheSameRunSendsTheRestampedQueueAtOnce) {
    server->Answer(LEVEL_PATH, 401);
    LogGameplay(5);
    ASSERT_TRUE(StepUntil([] {
        return ServerAnalytics::AnalyticsLevel().FailuresInARow() == 1 &&
               !ServerAnalytics::AnalyticsLevel().UploadInFlight();
    }));
    server->Answer(LEVEL_PATH, 200);
    ServerAnalytics::isGameServicesInitialized(false);
    ServerAnalytics::isGameServicesInitialized(true);  // the same identity
    StepFrames(5);
    EXPECT_EQ(server->Count(LEVEL_PATH), 1u);

    struct Case {
        int playerId;
        const char* secret;
    };
    for (const Case c : {Case{PLAYER_ID + 1, "s-1"}, Case{PLAYER_ID + 1, "s-2"}}) {  // a new id; the same id anew
        SCOPED_TRACE(c.secret);
        LogGameplay(2, 10);
        const std::size_t before = server->Count(LEVEL_PATH);
        ServerAnalytics::isGameServicesInitialized(false);
        ZendrikSDK::CorvanePlayerPrefs::PlayerId(c.playerId);
        ZendrikSDK::CorvanePlayerPrefs::PlayerSecret(c.secret);
        ServerAnalytics::isGameServicesInitialized(true);
        ASSERT_TRUE(StepUntil([] { return ServerAnalytics::AnalyticsLevel().Size() == 0; }));
        EXPECT_EQ(server->Count(LEVEL_PATH), before + 1);
        const auto posts = server->Posts(LEVEL_PATH);
        for (const auto& e : posts.back().events) EXPECT_EQ(e["userId"], c.playerId);
    }
}

}  // namespace
