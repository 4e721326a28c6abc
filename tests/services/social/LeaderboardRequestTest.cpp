// What the leaderboard tasks send: paths, query order, bodies.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "services/prefs/CorvanePlayerPrefs.h"
#include "services/social/FetchLeaderboardTask.h"
#include "services/social/GameServices.h"
#include "services/social/LeaderboardAddScoreTask.h"
#include "services/social/LeaderboardFetchPeriodicallyInfoTask.h"
#include "services/social/LeaderboardRequest.h"
#include "services/social/LeaderboardTypes.h"
#include "services/social/LeaderboardUpdateScoreTask.h"
#include "tests/services/social/OutcomeProbe.h"
#include "tests/services/social/ScriptedBackend.h"
#include "tests/support/SdkSandbox.h"

using namespace ZendrikSDK::SocialPlatforms;
using ZendrikSDK::CorvanePlayerPrefs;

namespace {

// Starts leaderboard tasks and compares the request that a scripted backend received: its method,
// target and body. A task reports through callbacks taken from an OutcomeProbe, and backend.Last()
// is read after the probe's Wait has returned. The player id comes from CorvanePlayerPrefs and not
// from a task argument, so a test sets it before it starts a task. Metadata that is not a JSON
// object is refused before anything is sent and reaches the failure callback.
class LeaderboardRequestTest : public ::testing::Test {
protected:
    SdkTest::SdkSandbox sandbox;
    ScriptedBackend backend;
};

// One call of Fetch with the exact target it must produce. An absent country or class leaves its
// parameter out, while an empty country and class 0 are values and are sent.
struct FetchCase {
    const char* name;
    int playerId;
    std::string scope;
    std::optional<int> clazz;
    LeaderboardType type;
    std::optional<std::string> country;
    int limit;
    int aboveCount;
    std::string target;
};

TEST_F(LeaderboardRequestTest, FetchPathAndQueryFollowTypeAndInsertionOrder) {
    // The type picks the path suffix and the optional values shape the query: a country goes first
    // and a class last. Country VN, limit 50, aboveCount 3, player 42 and class 2 give
    // country=VN&limit=50&aboveCount=3&playerId=42&class=2. Type Basic with DE has no /country
    // suffix but still sends country=DE.
    const FetchCase cases[] = {
        {"basic, no class, no country", 42, LeaderboardTypes::LifeTime, std::nullopt, LeaderboardType::Basic,
         std::nullopt, 50, 3, "/v3/games/leaderboards/7/scopes/lifetime?limit=50&aboveCount=3&playerId=42"},
        {"country with class", 42, LeaderboardTypes::LifeTime, 2, LeaderboardType::Country, "VN", 50, 3,
         "/v3/games/leaderboards/7/scopes/lifetime/country?country=VN&limit=50&aboveCount=3&playerId=42&class=2"},
        {"country with an empty code is sent empty", 42, LeaderboardTypes::Monthly, std::nullopt,
         LeaderboardType::Country, "", 10, 0,
         "/v3/games/leaderboards/7/scopes/monthly/country?country=&limit=10&aboveCount=0&playerId=42"},
        {"friends with class 0", 42, LeaderboardTypes::Periodically, 0, LeaderboardType::Friend, std::nullopt, 5, 1,
         "/v3/games/leaderboards/7/scopes/periodically/friends?limit=5&aboveCount=1&playerId=42&class=0"},
        {"basic with a country code still sends it", 42, "weekly", std::nullopt, LeaderboardType::Basic, "DE", 1, 2,
         "/v3/games/leaderboards/7/scopes/weekly?country=DE&limit=1&aboveCount=2&playerId=42"},
        {"unregistered player sends -1", -1, LeaderboardTypes::LifeTime, std::nullopt, LeaderboardType::Basic,
         std::nullopt, 50, 3, "/v3/games/leaderboards/7/scopes/lifetime?limit=50&aboveCount=3&playerId=-1"},
        {"unknown type value is basic", 42, LeaderboardTypes::LifeTime, std::nullopt, static_cast<LeaderboardType>(9),
         std::nullopt, 50, 3, "/v3/games/leaderboards/7/scopes/lifetime?limit=50&aboveCount=3&playerId=42"},
        {"a scope cannot reach another path", 42, "../../players?x=1", std::nullopt, LeaderboardType::Basic,
         std::nullopt, 50, 3,
         "/v3/games/leaderboards/7/scopes/..%2F..%2Fplayers%3Fx%3D1?limit=50&aboveCount=3&playerId=42"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.playerId != CorvanePlayerPrefs::NO_PLAYER_ID) {
            CorvanePlayerPrefs::PlayerId(c.playerId);
        } else {
            // The unregistered case needs a missing id, but the cases before it have stored 42.
            // Deleting the settings is not enough on its own, because the cached id would still be
            // used.
            Engine::PlayerPrefs::DeleteAll();
            CorvanePlayerPrefs::ForgetCachedPlayerId();
        }
        OutcomeProbe<LeaderboardResponse> probe;
        FetchLeaderboardTask task(7, probe.Failed(), probe.Succeeded());
        task.Fetch(c.scope, c.clazz, c.type, c.country, c.limit, c.aboveCount);
        ASSERT_TRUE(probe.Wait());
        EXPECT_EQ(backend.Last().method, "GET");
        EXPECT_EQ(backend.Last().target, c.target);
        EXPECT_EQ(backend.Last().body, "");
    }
}

TEST_F(LeaderboardRequestTest, ScopeSegmentKeepsPlainNamesAndEncodesDotSegments) {
    // Letters, digits, '-', '.', '_' and '~' pass through unchanged, so ordinary scope names stay
    // readable in the path.
    EXPECT_EQ(LeaderboardRequest::PathSegment("lifetime"), "lifetime");
    EXPECT_EQ(LeaderboardRequest::PathSegment("season-2.b_~"), "season-2.b_~");
    // A dot inside a name is kept, but a segment that is just "." or ".." is encoded, because URL
    // handling would otherwise take it as a step within the path.
    EXPECT_EQ(LeaderboardRequest::PathSegment(".."), "%2E%2E");
    EXPECT_EQ(LeaderboardRequest::PathSegment("."), "%2E");
    // Encoding works on UTF-8 bytes: the two bytes C3 A9 become %C3%A9. A space becomes %20, not
    // '+', and the slash becomes %2F so that it cannot start a new segment.
    EXPECT_EQ(LeaderboardRequest::PathSegment("a b/\xC3\xA9"), "a%20b%2F%C3%A9");
}

TEST_F(LeaderboardRequestTest, ScopeNamesAreReachedThroughGameServices) {
    // These values go into the request path as they are, so changing one changes the address a
    // task asks for. EXPECT_STREQ compares the characters, not the pointers.
    EXPECT_STREQ(GameServices::LeaderboardTypes::LifeTime, "lifetime");
    EXPECT_STREQ(GameServices::LeaderboardTypes::Periodically, "periodically");
    EXPECT_STREQ(GameServices::LeaderboardTypes::Monthly, "monthly");
}

TEST_F(LeaderboardRequestTest, PeriodInfoIsABareGet) {
    // An id is stored although the expected target has no query, which shows that this request
    // leaves it out.
    CorvanePlayerPrefs::PlayerId(42);
    OutcomeProbe<PeriodicallyLeaderboardInfo> probe;
    // The task is a temporary, destroyed at the end of this statement, so the request and its
    // callbacks have to carry on without it.
    LeaderboardFetchPeriodicallyInfoTask(11, probe.Failed(), probe.Succeeded()).FetchInfo();
    ASSERT_TRUE(probe.Wait());
    EXPECT_EQ(backend.Last().method, "GET");
    EXPECT_EQ(backend.Last().target, "/v3/games/leaderboards/11/scopes/periodically/info");
}

TEST_F(LeaderboardRequestTest, AddScoreWithoutClassOrMetadataSendsScoreAndPlayerOnly) {
    CorvanePlayerPrefs::PlayerId(42);
    OutcomeProbe<> probe;
    LeaderboardAddScoreTask(7, probe.Failed(), probe.SucceededWithoutValue())
        .AddScore(std::nullopt, 1200, std::nullopt);
    ASSERT_TRUE(probe.Wait());
    EXPECT_EQ(probe->successes, 1);
    EXPECT_EQ(backend.Last().method, "POST");
    EXPECT_EQ(backend.Last().target, "/v3/games/leaderboards/7/add");
    // Compared as text, so the two-space indentation and the member order count. The absent class
    // and metadata are left out entirely, not sent as null.
    EXPECT_EQ(backend.Last().body, "{\n  \"score\": 1200,\n  \"playerId\": 42\n}");
}

// The two score tasks take their arguments in different orders and write
// their members in different orders; metadata goes in as an object.
TEST_F(LeaderboardRequestTest, AddAndUpdateBodiesKeepTheirOwnMemberOrder) {
    CorvanePlayerPrefs::PlayerId(42);
    const std::string metadata = R"({"stage": 3, "tags": ["a", "b"]})";

    OutcomeProbe<> added;
    // The class comes first here. The score is 2^53 + 1, which a double cannot hold: a detour
    // through one would send 9007199254740992.
    LeaderboardAddScoreTask(7, added.Failed(), added.SucceededWithoutValue()).AddScore(2, 9007199254740993LL, metadata);
    ASSERT_TRUE(added.Wait());
    EXPECT_EQ(backend.Last().target, "/v3/games/leaderboards/7/add");
    EXPECT_EQ(backend.Last().body,
              "{\n  \"class\": 2,\n  \"metadata\": {\n    \"stage\": 3,\n    \"tags\": [\n      \"a\",\n      \"b\"\n"
              "    ]\n  },\n  \"score\": 9007199254740993,\n  \"playerId\": 42\n}");

    OutcomeProbe<> updated;
    // Here the score comes first: -5 is the score and 2 the class. Swapped arguments would still
    // compile, so the check of the body has to catch them.
    LeaderboardUpdateScoreTask(7, updated.Failed(), updated.SucceededWithoutValue()).UpdateScore(-5, 2, metadata);
    ASSERT_TRUE(updated.Wait());
    EXPECT_EQ(backend.Last().target, "/v3/games/leaderboards/7/update");
    // Parsing into ordered_json keeps the received order, so it can be checked without spelling
    // out the indentation.
    const auto body = nlohmann::ordered_json::parse(backend.Last().body);
    std::vector<std::string> order;
    for (const auto& [key, value] : body.items()) order.push_back(key);
    EXPECT_EQ(order, (std::vector<std::string>{"playerId", "score", "metadata", "class"}));
    EXPECT_EQ(body["score"], -5);
    EXPECT_TRUE(body["metadata"].is_object());
    EXPECT_EQ(body["metadata"]["stage"], 3);

    // The same rule as for adding: absent optional values leave no member behind.
    OutcomeProbe<> bare;
    LeaderboardUpdateScoreTask(7, bare.Failed(), bare.SucceededWithoutValue())
        .UpdateScore(10, std::nullopt, std::nullopt);
    ASSERT_TRUE(bare.Wait());
    EXPECT_EQ(backend.Last().body, "{\n  \"playerId\": 42,\n  \"score\": 10\n}");
}

TEST_F(LeaderboardRequestTest, MetadataThatIsNotAnObjectFailsOnceAndSendsNothing) {
    CorvanePlayerPrefs::PlayerId(42);
    std::string deep;
    // Builds 200 objects nested in one another around the number 1. The result is a well-formed
    // JSON object, so it is its depth that must get it refused.
    for (int i = 0; i < 200; ++i) deep += "{\"a\":";
    deep += "1";
    for (int i = 0; i < 200; ++i) deep += "}";
    // Besides JSON of the wrong kind there are an empty text, an object that breaks off, and "{}
    // {}", where a complete object is followed by more text.
    const std::string cases[] = {"[1, 2]", "\"text\"", "12", "null", "", "{\"a\": ", "{} {}", deep};
    for (const auto& metadata : cases) {
        SCOPED_TRACE(metadata.substr(0, 20));
        OutcomeProbe<> added;
        LeaderboardAddScoreTask(7, added.Failed(), added.SucceededWithoutValue()).AddScore(1, 5, metadata);
        OutcomeProbe<> updated;
        LeaderboardUpdateScoreTask(7, updated.Failed(), updated.SucceededWithoutValue()).UpdateScore(5, 1, metadata);
        // Never from inside the call that started the task.
        EXPECT_EQ(added.Calls() + updated.Calls(), 0);
        // Both probes must have finished before the loop below reads their counts.
        ASSERT_TRUE(added.Wait());
        ASSERT_TRUE(updated.Wait());
        for (const auto* probe : {&added, &updated}) {
            EXPECT_EQ((*probe)->failures, 1);
            EXPECT_EQ((*probe)->successes, 0);
            EXPECT_FALSE((*probe)->message.empty());
            EXPECT_FALSE((*probe)->offMainThread);
        }
    }
    // One check covers the whole table: eight texts with two tasks each make sixteen runs, none of
    // which may reach the backend.
    EXPECT_TRUE(backend.Requests().empty());
}

}  // namespace
