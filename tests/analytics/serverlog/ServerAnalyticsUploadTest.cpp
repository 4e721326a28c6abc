#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "analytics/serverlog/ServerLogChannel.h"
#include "engine/web/BackendAddress.h"
#include "services/prefs/CorvanePlayerPrefs.h"
#include "tests/analytics/serverlog/ServerLogFixture.h"

using Analytics::GAMEPLAY_STATE;
using Analytics::ServerAnalytics;
using Analytics::ServerLogChannel;

namespace {

constexpr const char* LEVEL = "/v4/eventlog/level";
constexpr const char* ADS = "/v4/eventlog/ad";

class ServerAnalyticsUploadTest : public ServerLogFixture {
protected:
    // Logs `count` gameplay records (levels first, first + 1, ...) and waits
    // until each one's upload decision has been made.
    void LogGameplay(int count, int first = 1, bool forceSend = false) {
        // forceSend applies to each record logged here, so the tests pass it with a count of one
        // to get a single forced decision.
        std::vector<std::shared_future<void>> decided;
        for (int i = 0; i < count; ++i)
            decided.push_back(ServerAnalytics::LogAnalyticsGameplay(Gameplay(first + i), forceSend));
        // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
        ASSERT_TRUE(StepUntil([&] {
            for (auto& f : decided)
                if (f.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
            return true;
        }));
    }
    std::vector<int> Levels(const nlohmann::ordered_json& events) {
        std::vector<int> levels;
        for (const auto& e : events) levels.push_back(e["data"]["level"].get<int>());
        return levels;
    }
    // Sizes of the level posts in the order the server stored them, which makes the halving of a
    // batch visible.
    std::vector<std::size_t> Sizes() {
        std::vector<std::size_t> sizes;
        for (const auto& post : server->Posts(LEVEL)) sizes.push_back(post.events.size());
        return sizes;
    }
    // An address on which nothing listens (bound, then closed).
    static std::string RefusingAddress() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays zero, so the system picks a free one, and getsockname then reads back
        // which it was.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(fd);
        // The socket calls keep the port in network byte order, so it is converted before it goes
        // into the text.
        return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    }
};

TEST_F(ServerAnalyticsUploadTest, FifthRecordUploadsTheWholeLevelQueueAndTheAdsOneFrameLater) {
    // Two records left by an earlier run, one ad record of this run.
    ServerAnalytics::ResetForTesting();  // a new process that has not read its files yet
    // Levels 90 and 91 tell the earlier run's records from the new ones, which count up from 1.
    WriteFile(ServerAnalytics::gameDataLogPath,
              R"([{"userId":-1,"sessionId":0,"appVersion":"0.1.0","eventAt":1.0,"data":{"level":90,"result":"WIN"}},)"
              R"({"userId":-1,"sessionId":0,"appVersion":"0.1.0","eventAt":2.0,"data":{"level":91,"result":"WIN"}}])"
              "\n");
    ServerAnalytics::isGameServicesInitialized(true);  // loads and stamps the earlier records
    ASSERT_TRUE(LogAd("default").get());

    // The queue now holds six gameplay records, two loaded and four new. Still nothing may go out,
    // because the threshold counts records logged in this run and not the length of the queue.
    LogGameplay(4);
    StepFrames(3);
    EXPECT_EQ(server->Count(), 0u) << "four records stay below the threshold";
    LogGameplay(1, 5);
    ASSERT_TRUE(StepUntil([&] { return server->Count() == 2; }));

    // Sent in that order (frames below); they may arrive in either.
    const auto level = server->Posts(LEVEL);
    const auto ads = server->Posts(ADS);
    ASSERT_EQ(level.size(), 1u);
    ASSERT_EQ(ads.size(), 1u);
    EXPECT_EQ(Levels(level[0].events), (std::vector<int>{90, 91, 1, 2, 3, 4, 5}));
    // The file had -1 here; registration put the player's id into the loaded record before it was
    // sent.
    EXPECT_EQ(level[0].events[0]["userId"], PLAYER_ID);
    ASSERT_EQ(ads[0].events.size(), 1u);
    EXPECT_EQ(ads[0].events[0]["adId"], "default");
    const auto levelFrames = UploadFrames(LEVEL);
    const auto adFrames = UploadFrames(ADS);
    ASSERT_EQ(levelFrames.size(), 1u);
    ASSERT_EQ(adFrames.size(), 1u);
    EXPECT_EQ(adFrames[0], levelFrames[0] + 1);

    // Both answered 200: each file is a single line feed.
    ASSERT_TRUE(StepUntil(
        [] { return ServerAnalytics::AnalyticsLevel().Size() == 0 && ServerAnalytics::AnalyticsAds().Size() == 0; }));
    EXPECT_EQ(FileText(ServerAnalytics::gameDataLogPath), "\n");
    EXPECT_EQ(FileText(ServerAnalytics::adLogPath), "\n");
    // The decision that started the upload also set the count back, so the next five records start
    // from zero.
    EXPECT_EQ(ServerAnalytics::event_count, 0);
}

TEST_F(ServerAnalyticsUploadTest, RecordsBelowTheThresholdGoOutOnceAfterTheLeftoverDelay) {
    // A run that logs fewer records than the threshold, on top of an earlier
    // run's: without the leftover upload they would never be sent.
    ServerAnalytics::ResetForTesting();
    WriteFile(ServerAnalytics::gameDataLogPath,
              R"([{"userId":-1,"sessionId":0,"appVersion":"0.1.0","eventAt":1.0,"data":{"level":90,"result":"WIN"}}])"
              "\n");
    ServerAnalytics::isGameServicesInitialized(true);
    ASSERT_TRUE(LogAd("default").get());
    LogGameplay(2);

    const float step = 1.0F / 60.0F;
    // Steps the world by fixed frame times, so the delay passes in game time without a real wait.
    // Adding up floats is slightly inexact, which is why the calls below keep well away from the
    // exact delay.
    const auto stepSeconds = [&](float seconds) {
        for (float t = 0; t < seconds; t += step) world->Step(step);
    };
    // Stops about a second short of the delay, when nothing may have been sent yet.
    stepSeconds(ServerAnalytics::LEFTOVER_UPLOAD_DELAY - 1.0F);
    StepFrames(3);
    EXPECT_EQ(server->Count(), 0u) << "below the threshold nothing goes out at once";

    // Goes on for 1.5 seconds, about half a second past the delay.
    stepSeconds(1.5F);
    ASSERT_TRUE(StepUntil([&] { return server->Count() == 2; }));
    ASSERT_EQ(server->Posts(LEVEL).size(), 1u);
    // Both runs' records share one batch, the loaded one first.
    EXPECT_EQ(Levels(server->Posts(LEVEL)[0].events), (std::vector<int>{90, 1, 2}));
    EXPECT_EQ(server->Posts(LEVEL)[0].events[0]["userId"], PLAYER_ID);
    EXPECT_EQ(server->Posts(ADS)[0].events.size(), 1u);
    ASSERT_TRUE(StepUntil(
        [] { return ServerAnalytics::AnalyticsLevel().Size() == 0 && ServerAnalytics::AnalyticsAds().Size() == 0; }));

    // Once per run: later records wait for the threshold again.
    LogGameplay(1, 3);
    // A second full delay passes with one record waiting, and the count must stay at the two posts
    // from before.
    stepSeconds(ServerAnalytics::LEFTOVER_UPLOAD_DELAY + 1.0F);
    StepFrames(3);
    EXPECT_EQ(server->Count(), 2u);
}

TEST_F(ServerAnalyticsUploadTest, ForceSendUploadsAtOnceAndResetsTheCount) {
    LogGameplay(2);
    EXPECT_EQ(ServerAnalytics::event_count, 2);
    // The third record is still below the threshold, so this upload comes from forceSend alone.
    LogGameplay(1, 3, true);
    EXPECT_EQ(ServerAnalytics::event_count, 0);
    ASSERT_TRUE(StepUntil([&] { return server->Count(LEVEL) == 1 && server->Count(ADS) == 1; }));
    EXPECT_EQ(Levels(server->Posts(LEVEL)[0].events), (std::vector<int>{1, 2, 3}));
    // Registration loaded the (empty) ad channel: it goes up as an empty
    // array, after which it is not loaded until an ad record comes.
    EXPECT_EQ(server->Posts(ADS)[0].events, nlohmann::ordered_json::array());
    ASSERT_TRUE(StepUntil([] { return !ServerAnalytics::AnalyticsAds().Loaded(); }));
    LogGameplay(1, 4, true);
    ASSERT_TRUE(StepUntil([&] { return server->Count(LEVEL) == 2; }));
    // The ad upload starts a frame after the level one, so a few more frames give an unwanted ad
    // post time to show up.
    StepFrames(5);
    EXPECT_EQ(server->Count(ADS), 1u);
}

TEST_F(ServerAnalyticsUploadTest, FailedUploadsChangeNothingAndTheRetrySendsEverythingAgain) {
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "connection refused" : "answered 500");
        ServerAnalytics::ResetForTesting();
        AllowUploads(true, true);
        std::filesystem::remove(FilePath(ServerAnalytics::gameDataLogPath));
        if (refused) Engine::BackendAddress::Set(RefusingAddress());
        else server->Answer(LEVEL, 500);
        const std::size_t before = server->Count(LEVEL);
        const std::size_t started = UploadFrames(LEVEL).size();

        LogGameplay(5);
        const std::string file = FileText(ServerAnalytics::gameDataLogPath);
        ASSERT_TRUE(StepUntil([&] {
            return UploadFrames(LEVEL).size() == started + 1 && !ServerAnalytics::AnalyticsLevel().UploadInFlight();
        }));
        StepFrames(3);
        EXPECT_EQ(server->Count(LEVEL), refused ? before : before + 1);
        EXPECT_EQ(ServerAnalytics::AnalyticsLevel().Size(), 5u);
        EXPECT_EQ(FileText(ServerAnalytics::gameDataLogPath), file);

        // The retry after the back-off sends the whole queue again.
        Engine::BackendAddress::Set(server->BaseUrl());
        server->Answer(LEVEL, 200);
        LogGameplay(1, 6, true);
        ASSERT_TRUE(StepUntil([] { return ServerAnalytics::AnalyticsLevel().Size() == 0; }));
        EXPECT_EQ(Levels(server->Posts(LEVEL).back().events), (std::vector<int>{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(FileText(ServerAnalytics::gameDataLogPath), "\n");
    }
}

TEST_F(ServerAnalyticsUploadTest, A413HalvesTheBatchAndASingleRefusedRecordIsDroppedAndCounted) {
    server->Answer(LEVEL, 413, 2);  // more than two records are too many
    LogGameplay(5);
    ASSERT_TRUE(StepUntil([] { return ServerAnalytics::AnalyticsLevel().Size() == 0; }));
    // Halved once; the drain keeps the size that went through until the queue is empty.
    EXPECT_EQ(Sizes(), (std::vector<std::size_t>{5, 2, 2, 1}));
    EXPECT_EQ(Levels(server->Posts(LEVEL)[1].events), (std::vector<int>{1, 2}));
    EXPECT_EQ(Levels(server->Posts(LEVEL)[3].events), (std::vector<int>{5}));
    EXPECT_EQ(ServerAnalytics::AnalyticsLevel().DroppedRecords(), 0u);

    server->Answer(LEVEL, 413, 0);  // now every batch is too large
    LogGameplay(3, 6);
    LogGameplay(1, 9, true);
    ASSERT_TRUE(StepUntil([] { return ServerAnalytics::AnalyticsLevel().DroppedRecords() == 1; }));
    StepFrames(3);
    // 4 queued (6 to 9) -> halved to 2, then 1: that one record is dropped,
    // and nothing more goes until the next decision.
    EXPECT_EQ(Sizes(), (std::vector<std::size_t>{5, 2, 2, 1, 4, 2, 1}));
    EXPECT_EQ(ServerAnalytics::AnalyticsLevel().Size(), 3u);
    EXPECT_EQ(Levels(FileRecords(ServerAnalytics::gameDataLogPath)), (std::vector<int>{7, 8, 9}));
}

TEST_F(ServerAnalyticsUploadTest, UploadsWaitForThePlayerAndTheRemoteSwitch) {
    struct Case {
        bool playerKnown;
        bool remoteSwitch;
    };
    // The three ways in which at least one condition is missing; both together are tried after the
    // loop.
    for (const Case c : {Case{false, true}, Case{true, false}, Case{false, false}}) {
        SCOPED_TRACE(std::string("player ") + (c.playerKnown ? "known" : "unknown") + ", switch " +
                     (c.remoteSwitch ? "on" : "off"));
        AllowUploads(c.playerKnown, c.remoteSwitch);
        // Nothing is sent and the queue is not reset between passes, so it grows to 5, 10 and then
        // 15 records.
        LogGameplay(5);
        StepFrames(5);
        EXPECT_EQ(server->Count(LEVEL), 0u);
        EXPECT_EQ(ServerAnalytics::event_count, 0) << "the count resets even when nothing may be sent";
    }
    // Records are kept: the first allowed decision sends them all.
    AllowUploads(true, true);
    LogGameplay(5, 16);
    ASSERT_TRUE(StepUntil([&] { return server->Count(LEVEL) == 1; }));
    // Three passes of five records plus the last five make 20 in one batch.
    EXPECT_EQ(server->Posts(LEVEL)[0].events.size(), 20u);
}

TEST_F(ServerAnalyticsUploadTest, RecordsBeforeRegistrationAreStampedInMemoryAndInTheFileFromTheNextWrite) {
    AllowUploads(false, true);
    ZendrikSDK::CorvanePlayerPrefs::PlayerId(-1);
    // Two records stay below the threshold, so no upload decision gets in the way of the stamping.
    LogGameplay(2);
    ASSERT_TRUE(LogAd("a1").get());
    EXPECT_EQ(FileRecords(ServerAnalytics::gameDataLogPath)[0]["userId"], -1);

    ZendrikSDK::CorvanePlayerPrefs::PlayerId(PLAYER_ID);
    ServerAnalytics::isGameServicesInitialized(true);
    // Registration rewrites the id inside records already queued, not just in those logged later.
    for (const auto& text : ServerAnalytics::AnalyticsLevel().Records())
        EXPECT_EQ(nlohmann::json::parse(text)["userId"], PLAYER_ID);
    EXPECT_EQ(nlohmann::json::parse(ServerAnalytics::AnalyticsAds().Records()[0])["userId"], PLAYER_ID);
    // Memory only: the files keep -1 until their channel writes again.
    EXPECT_EQ(FileRecords(ServerAnalytics::gameDataLogPath)[1]["userId"], -1);
    EXPECT_EQ(FileRecords(ServerAnalytics::adLogPath)[0]["userId"], -1);

    // A write puts out the whole queue, so logging one record also brings the stamped ids of the
    // two older ones to disk. The ad channel logs nothing here, so its file keeps -1.
    LogGameplay(1, 3);
    for (const auto& record : FileRecords(ServerAnalytics::gameDataLogPath)) EXPECT_EQ(record["userId"], PLAYER_ID);
    EXPECT_EQ(FileRecords(ServerAnalytics::adLogPath)[0]["userId"], -1);
}

TEST_F(ServerAnalyticsUploadTest, RecordsLoggedDuringAnUploadStayForTheNextOne) {
    server->Hold(true);
    LogGameplay(5);
    ASSERT_TRUE(StepUntil([] { return ServerAnalytics::AnalyticsLevel().UploadInFlight(); }));
    LogGameplay(5, 6);  // a second decision while the first upload is in flight sends nothing
    StepFrames(3);
    EXPECT_EQ(server->Count(LEVEL), 0u);  // held before it is recorded
    server->Hold(false);
    // The first batch leaves; the records logged meanwhile follow at once, each once.
    ASSERT_TRUE(StepUntil([] { return ServerAnalytics::AnalyticsLevel().Size() == 0; }));
    const auto posts = server->Posts(LEVEL);
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(Levels(posts[0].events), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Levels(posts[1].events), (std::vector<int>{6, 7, 8, 9, 10}));
    EXPECT_EQ(FileText(ServerAnalytics::gameDataLogPath), "\n");
}

TEST_F(ServerAnalyticsUploadTest, BatchesAreCappedOldestFirst) {
    // A hundred over the cap, and LogGameplay logs them all before it steps a frame, so the first
    // batch meets a queue too long to send whole.
    const int queued = static_cast<int>(ServerLogChannel::MAX_BATCH_RECORDS) + 100;
    LogGameplay(queued);
    ASSERT_TRUE(
        StepUntil([&] { return server->Count(LEVEL) >= 1 && !ServerAnalytics::AnalyticsLevel().UploadInFlight(); }));
    const auto first = server->Posts(LEVEL)[0].events;
    ASSERT_EQ(first.size(), ServerLogChannel::MAX_BATCH_RECORDS);
    EXPECT_EQ(first[0]["data"]["level"], 1);
    // Later decisions carry the rest, oldest first, each record once.
    LogGameplay(1, queued + 1, true);
    // The first batch leaves 100 records, and the forced one makes 101 to send before the queue is
    // empty.
    ASSERT_TRUE(StepUntil([] { return ServerAnalytics::AnalyticsLevel().Size() == 0; }));
    // Joins the levels of all posts in order. Comparing them with 1 to queued + 1 would show a
    // record that was lost, sent twice or out of order.
    std::vector<int> sent;
    for (const auto& post : server->Posts(LEVEL)) {
        EXPECT_LE(post.events.size(), ServerLogChannel::MAX_BATCH_RECORDS);
        for (int level : Levels(post.events)) sent.push_back(level);
    }
    std::vector<int> expected(static_cast<std::size_t>(queued + 1));
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<int>(i) + 1;
    EXPECT_EQ(sent, expected);
}

}  // namespace
