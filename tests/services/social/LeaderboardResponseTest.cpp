// How the leaderboard tasks read answers, good and bad.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "engine/web/BackendAddress.h"
#include "engine/web/WebRequest.h"
#include "services/prefs/CorvanePlayerPrefs.h"
#include "services/social/FetchLeaderboardTask.h"
#include "services/social/LeaderboardAddScoreTask.h"
#include "services/social/LeaderboardFetchPeriodicallyInfoTask.h"
#include "services/social/LeaderboardTypes.h"
#include "services/social/LeaderboardUpdateScoreTask.h"
#include "tests/services/social/OutcomeProbe.h"
#include "tests/services/social/ScriptedBackend.h"
#include "tests/support/SdkSandbox.h"
#include "tests/support/UnusedPort.h"

using namespace ZendrikSDK::SocialPlatforms;
using ZendrikSDK::CorvanePlayerPrefs;

namespace {

// Gives the leaderboard tasks scripted statuses and bodies and checks which callback runs, how
// often, and what the parsed record holds. Fetch runs the fetch task alone, while AllTasks returns
// one entry per task, so that error statuses, bad bodies and a refused connection can go through
// the four tasks in the same loop. An entry's path ties the scripted reply to the request its task
// makes, and its run waits for the callback before it returns the counts.
constexpr const char* BOARD_PATH = "/v3/games/leaderboards/7/scopes/lifetime";
constexpr const char* INFO_PATH = "/v3/games/leaderboards/7/scopes/periodically/info";
constexpr const char* ADD_PATH = "/v3/games/leaderboards/7/add";
constexpr const char* UPDATE_PATH = "/v3/games/leaderboards/7/update";

class LeaderboardResponseTest : public ::testing::Test {
protected:
    // Runs after the members are built, so the sandbox is in place before the id is stored.
    void SetUp() override { CorvanePlayerPrefs::PlayerId(42); }

    // Returns a probe whose outcome is already in. ASSERT macros cannot be used in a function that
    // returns a value, so a timeout is recorded without stopping the test, and callers check
    // successes before they use the value.
    OutcomeProbe<LeaderboardResponse> Fetch() {
        OutcomeProbe<LeaderboardResponse> probe;
        FetchLeaderboardTask(7, probe.Failed(), probe.Succeeded())
            .Fetch(LeaderboardTypes::LifeTime, std::nullopt, LeaderboardType::Basic, std::nullopt, 50, 3);
        EXPECT_TRUE(probe.Wait());
        return probe;
    }

    SdkTest::SdkSandbox sandbox;
    ScriptedBackend backend;
};

TEST_F(LeaderboardResponseTest, ItemsAreReadWithAndWithoutClass) {
    // The first item fills the fields of the record; the second leaves out class and metadata and
    // has a null avatarUrl. The unknown member "extra" must not disturb the reading.
    backend.SetReply(BOARD_PATH, 200, R"({"status": "ongoing", "extra": true, "items": [
        {"playerId": 42, "name": "Ann", "avatarUrl": "https://a/1.png", "class": 3, "score": 9007199254740993,
         "rank": 1, "countryCode": "VN", "metadata": {"stage": 4}},
        {"playerId": 43, "name": "Bo", "avatarUrl": null, "score": -2, "rank": 2, "countryCode": "DE"}]})");
    const auto probe = Fetch();
    // Fatal, because the value is dereferenced below and a failed fetch delivers none.
    ASSERT_EQ(probe->successes, 1);
    EXPECT_EQ(probe->failures, 0);
    EXPECT_FALSE(probe->offMainThread);
    const LeaderboardResponse& response = *probe->value;
    EXPECT_EQ(response.status, LeaderboardResponse::STATUS_ON_GOING);
    ASSERT_EQ(response.items.size(), 2u);
    const auto& first = response.items[0];
    EXPECT_EQ(first.playerId, 42);
    EXPECT_EQ(first.name, "Ann");
    EXPECT_EQ(first.avatarUrl, "https://a/1.png");
    EXPECT_EQ(first.clazz, 3);
    // 2^53 + 1 would come out as 9007199254740992 if the score were read through a double.
    EXPECT_EQ(first.score, 9007199254740993LL);
    EXPECT_EQ(first.rank, 1);
    EXPECT_EQ(first.countryCode, "VN");
    EXPECT_EQ(first.metadata["stage"], 4);
    const auto& second = response.items[1];
    EXPECT_FALSE(second.clazz.has_value());
    // A null avatarUrl reads as an empty string, whereas a missing class stays nullopt, so that it
    // can be told from class 0.
    EXPECT_EQ(second.avatarUrl, "");
    EXPECT_EQ(second.score, -2);
    EXPECT_TRUE(second.metadata.is_null());
}

TEST_F(LeaderboardResponseTest, PeriodInfoWithAndWithoutRemainingSeconds) {
    // A missing member and an explicit null both give nullopt, which keeps "no remaining time
    // given" apart from a remaining time of 0.
    const std::pair<const char*, std::optional<int>> cases[] = {
        {R"({"remainSeconds": 3600})", 3600}, {R"({})", std::nullopt}, {R"({"remainSeconds": null})", std::nullopt}};
    for (const auto& [body, expected] : cases) {
        SCOPED_TRACE(body);
        backend.SetReply(INFO_PATH, 200, body);
        OutcomeProbe<PeriodicallyLeaderboardInfo> probe;
        LeaderboardFetchPeriodicallyInfoTask(7, probe.Failed(), probe.Succeeded()).FetchInfo();
        ASSERT_TRUE(probe.Wait());
        ASSERT_EQ(probe->successes, 1);
        EXPECT_EQ(probe->value->remainSeconds, expected);
    }
}

// Every task, each with its own path, answered with one status and body.
struct TaskRun {
    const char* name;
    const char* path;
    std::function<std::pair<int, int>()> run;  // (failures, successes) once settled
};

std::vector<TaskRun> AllTasks() {
    // Generic, because the probes of the four tasks differ in type. The entries capture it by
    // copy, as this local is gone by the time they run.
    const auto settle = [](const auto& probe) {
        EXPECT_TRUE(probe.Wait());
        EXPECT_FALSE(probe->offMainThread);
        return std::pair{probe->failures, probe->successes};
    };
    return {
        {"fetch", BOARD_PATH,
         [settle] {
             // Probe and task are created inside the lambda, so an entry can be run again and its
             // counts start at zero each time.
             OutcomeProbe<LeaderboardResponse> probe;
             FetchLeaderboardTask(7, probe.Failed(), probe.Succeeded())
                 .Fetch(LeaderboardTypes::LifeTime, std::nullopt, LeaderboardType::Basic, std::nullopt, 50, 3);
             return settle(probe);
         }},
        {"info", INFO_PATH,
         [settle] {
             OutcomeProbe<PeriodicallyLeaderboardInfo> probe;
             LeaderboardFetchPeriodicallyInfoTask(7, probe.Failed(), probe.Succeeded()).FetchInfo();
             return settle(probe);
         }},
        {"add", ADD_PATH,
         [settle] {
             OutcomeProbe<> probe;
             LeaderboardAddScoreTask(7, probe.Failed(), probe.SucceededWithoutValue()).AddScore(1, 10, std::nullopt);
             return settle(probe);
         }},
        {"update", UPDATE_PATH,
         [settle] {
             OutcomeProbe<> probe;
             LeaderboardUpdateScoreTask(7, probe.Failed(), probe.SucceededWithoutValue())
                 .UpdateScore(10, 1, std::nullopt);
             return settle(probe);
         }},
    };
}

TEST_F(LeaderboardResponseTest, ErrorStatusesFailOnceWithTheClientsEmptyMessage) {
    // For these tasks success means exactly 200: a 201 and a redirect count as failures just like
    // 404 and 500.
    for (const int status : {404, 500, 201, 302}) {
        for (const auto& task : AllTasks()) {
            SCOPED_TRACE(std::string(task.name) + " " + std::to_string(status));
            backend.SetReply(task.path, status, "");
            EXPECT_EQ(task.run(), std::pair(1, 0));
        }
    }
    OutcomeProbe<LeaderboardResponse> probe;
    // The same status with a body: the server's error text is not passed on to the failure
    // callback.
    backend.SetReply(BOARD_PATH, 404, R"({"error": "no such board"})");
    probe = Fetch();
    EXPECT_EQ(probe->message, "");
}

// A 200 whose body is not the record fails the fetch tasks (once, with the
// reason); the score tasks do not read the body and succeed.
TEST_F(LeaderboardResponseTest, BadBodiesNeverCrashAndCallBackExactlyOnce) {
    // Balanced brackets 200000 deep, enough to exhaust the stack of a parser that calls itself
    // once per level.
    std::string deep(200000, '[');
    deep += std::string(200000, ']');
    // A well-formed answer of 60000 items, roughly 140 bytes each and so about 8 MB in all. It has
    // to be read correctly, since being large is no error below the client's cap.
    std::string huge = R"({"status": "ongoing", "items": [)";
    for (int i = 0; i < 60000; ++i) {
        // The comma goes before each item except the first, because JSON allows none after the
        // last.
        if (i) huge += ',';
        huge += R"({"playerId": )" + std::to_string(i) + R"(, "name": "player name )" + std::to_string(i) +
                R"(", "score": 1, "rank": 1, "countryCode": "VN", "metadata": {"k": "vvvvvvvvvvvvvvvvvvvvvvvv"}})";
    }
    huge += "]}";
    // 12 MiB, or 12582912 bytes, of text that could not be parsed even if it got through.
    const std::string hugeNotJson(12 * 1024 * 1024, 'x');
    struct BodyCase {
        const char* name;
        std::string body;
        bool fetchReads;  // the fetch succeeds
        bool infoReads;   // the period info succeeds
    };
    // The two fetch tasks read different members, so their results can differ. A bad items or
    // status fails the leaderboard but not the period info, which then just has no remaining
    // seconds; a bad remainSeconds does the reverse. The id 4294967296 is 2^32, which cut to 32
    // bits would pass for player 0, and 1e12 does not fit an int either.
    const BodyCase bodies[] = {
        {"empty", "", false, false},
        {"not JSON", "<html>oops</html>", false, false},
        {"truncated", R"({"items": [{"playerId": 1,)", false, false},
        {"array", "[]", false, false},
        {"null", "null", false, false},
        {"string", "\"ok\"", false, false},
        {"items not an array", R"({"items": "none"})", false, true},
        {"item not an object", R"({"items": [5]})", false, true},
        {"score as text", R"({"items": [{"playerId": 1, "score": "12"}]})", false, true},
        {"score fractional", R"({"items": [{"playerId": 1, "score": 1.5}]})", false, true},
        {"player id too big", R"({"items": [{"playerId": 4294967296, "score": 1}]})", false, true},
        {"item without player id", R"({"items": [{"score": 1}]})", false, true},
        {"class as text", R"({"items": [{"playerId": 1, "score": 1, "class": "3"}]})", false, true},
        {"name as number", R"({"items": [{"playerId": 1, "score": 1, "name": 5}]})", false, true},
        {"metadata as text", R"({"items": [{"playerId": 1, "score": 1, "metadata": "{}"}]})", false, true},
        {"status as number", R"({"status": 1})", false, true},
        {"remainSeconds as text", R"({"remainSeconds": "60"})", true, false},
        {"remainSeconds too big", R"({"remainSeconds": 1e12})", true, false},
        {"nested 200000 deep", deep, false, false},
        {"huge, not JSON", hugeNotJson, false, false},
        {"huge leaderboard", huge, true, true},
    };
    for (const auto& body : bodies) {
        for (const auto& task : AllTasks()) {
            SCOPED_TRACE(std::string(task.name) + ": " + body.name);
            backend.SetReply(task.path, 200, body.body);
            const std::string name = task.name;
            // A reply over the client's size cap fails in transport, whatever the task.
            const bool overCap = body.body.size() > Engine::WebRequest::MaxResponseBytes();
            // For "items not an array" this gives false for fetch, so (1, 0) is expected, and true
            // for info, so (0, 1). Add and update fall through to true, which leaves the size cap
            // as their one reason to fail.
            const bool reads = !overCap && (name == "fetch" ? body.fetchReads : name == "info" ? body.infoReads : true);
            EXPECT_EQ(task.run(), reads ? std::pair(0, 1) : std::pair(1, 0));
        }
    }
}

TEST_F(LeaderboardResponseTest, RefusedConnectionFailsEveryTaskOnceWithTheTransportMessage) {
    // Overrides the address for this test with a port that has no listener, so the connection is
    // refused and no HTTP status comes back. The scripted backend is still running but is not
    // asked.
    Engine::BackendAddress::Set("http://127.0.0.1:" + std::to_string(SdkTest::UnusedPort()));
    for (const auto& task : AllTasks()) {
        SCOPED_TRACE(task.name);
        EXPECT_EQ(task.run(), std::pair(1, 0));
    }
    OutcomeProbe<LeaderboardResponse> probe = Fetch();
    // Unlike an HTTP error status, whose message is empty, a failed connection brings a text, so a
    // caller can tell the two apart.
    EXPECT_FALSE(probe->message.empty());
}

}  // namespace
