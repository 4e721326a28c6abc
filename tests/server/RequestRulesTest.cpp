// Authentication, the "pn" header and bad input: refused with a JSON error and
// nothing stored.
#include "tests/server/ServerFixture.h"

namespace ServerTests {
namespace {

using RequestRulesTest = ServerTest;

TEST_F(RequestRulesTest, SecretDecidesThePlayer) {
    auto ann = Register();
    auto bob = Register();
    // The body names ann in all the cases below, so the secret is the one thing that changes
    // between them.
    std::string annBody = "{\"score\": 5, \"playerId\": " + std::to_string(ann.id) + "}";
    struct Case {
        const char* what;
        std::string secret;
        int status;
    };
    // A missing or unknown secret is 401, a valid one that belongs to somebody else is 403. The
    // unknown secret has the 64 characters of a real one, so its length gives no reason to refuse
    // it.
    const Case cases[] = {
        {"no secret", "", 401},
        {"unknown secret", std::string(64, 'a'), 401},
        {"another player's secret naming ann", bob.secret, 403},
        {"ann's own secret", ann.secret, 200},
    };
    for (const auto& c : cases) {
        auto answer = Post("/v3/games/leaderboards/7/add", annBody, c.secret);
        EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.body;
        if (c.status != 200) {
            EXPECT_TRUE(IsJsonError(answer)) << c.what;
        }
    }
    // Only the accepted write is on the board, for ann.
    auto list = Fetch(ann, "lifetime", 10, 0);
    // Comparing the whole list proves two things: ann's write arrived, and bob's refused one was
    // not credited to bob instead.
    EXPECT_EQ(Ids(list), std::vector<std::int64_t>{ann.id});
    // A fetch naming another player is refused too.
    auto answer = Get(
        "/v3/games/leaderboards/7/scopes/lifetime?limit=5&aboveCount=0&playerId=" + std::to_string(ann.id), bob.secret);
    EXPECT_EQ(answer.status, 403);
    // Built by hand because Headers() can write no scheme but Bearer.
    auto malformed =
        server->Request("POST", "/v3/games/leaderboards/7/add", annBody, {"pn: " + game, "Authorization: Basic abc"});
    EXPECT_EQ(malformed.status, 401);
}

TEST_F(RequestRulesTest, OptionalAuthAcceptsOldClientsAndLogsThem) {
    auto options = DefaultOptions();
    options.auth = "optional";
    StartServer(options);
    auto ann = Register();
    // Post is called without a secret here, so Headers() sends no Authorization line at all.
    auto answer = Post("/v3/games/leaderboards/7/add", "{\"score\": 5, \"playerId\": " + std::to_string(ann.id) + "}");
    EXPECT_EQ(answer.status, 200) << answer.body;
    // A secret that is sent still has to fit.
    auto bob = Register();
    // Optional covers a missing secret, not a wrong one: bob's valid secret with ann's id is still
    // 403.
    EXPECT_EQ(
        Post("/v3/games/leaderboards/7/add", "{\"score\": 5, \"playerId\": " + std::to_string(ann.id) + "}", bob.secret)
            .status,
        403);
    // Old clients' event logs go in too, attributed to the records' own id.
    auto batch = "{\"events\":[{\"userId\":" + std::to_string(ann.id) +
                 ",\"sessionId\":1,\"appVersion\":\"1\",\"eventAt\":1,\"data\":{\"level\":1,\"result\":\"WIN\"}}]}";
    ASSERT_EQ(Post("/v4/eventlog/level", batch).status, 200);
    std::string exported;
    ASSERT_EQ(server->Admin({"export-events", "--game", game}, &exported), 0);
    // parse() takes exactly one JSON value and throws on trailing text, so this also requires that
    // the export holds a single record.
    EXPECT_EQ(nlohmann::json::parse(exported)["playerId"], ann.id);
    EXPECT_NE(server->Log().find("without Authorization"), std::string::npos);
}

TEST_F(RequestRulesTest, GameHeaderIsRequiredAndMustNameAKnownGame) {
    auto ann = Register();
    const std::vector<std::pair<std::string, std::string>> requests = {
        {"POST", "/v3/games/players"},
        {"POST", "/v3/games/leaderboards/7/add"},
        {"GET", "/v3/games/leaderboards/7/scopes/lifetime?limit=5&aboveCount=0&playerId=1"},
        {"POST", "/v4/eventlog/level"},
        {"POST", "/v4/games/services/login"},
    };
    for (const auto& [method, path] : requests) {
        std::string body = method == "POST" ? "{\"events\": [], \"score\": 1}" : "";
        // The header list is written out without "pn", while the secret is a valid one, so
        // authentication is no reason for the refusal.
        auto missing = server->Request(method, path, body, {"p: 1", "Authorization: Bearer " + ann.secret});
        EXPECT_EQ(missing.status, 400) << path;
        EXPECT_TRUE(IsJsonError(missing)) << path;
        // The secret belongs to another game than the one named. The expected 404, not 401, means
        // that the game is looked up before the secret is judged.
        auto unknown = server->Request(method, path, body, Headers(ann.secret, "com.example.unknown"));
        EXPECT_EQ(unknown.status, 404) << path;
        EXPECT_TRUE(IsJsonError(unknown)) << path;
    }
    EXPECT_EQ(Fetch(ann, "lifetime", 10, 0)["items"].size(), 0u);
}

TEST_F(RequestRulesTest, BadBodiesAreRefusedAndStoreNothing) {
    auto ann = Register();
    // The brackets are only opened here; the next statement wraps them and adds the 62 closing
    // ones. The outer object and the metadata object make up the other two levels.
    std::string deep64(62, '[');  // two objects plus 62 arrays: 64 levels
    deep64 = "{\"score\": 1, \"playerId\": " + std::to_string(ann.id) + ", \"metadata\": {\"a\": " + deep64 +
             std::string(62, ']') + "}}";
    struct Case {
        const char* what;
        std::string body;
        int status;
    };
    const std::string id = std::to_string(ann.id);
    // Several cases sit right at a limit. "65 levels" is one object around 64 arrays, one more
    // than the accepted body further down. 9007199254740993 is 2^53 + 1, which a double cannot
    // hold exactly. The "too deep" body has 60,000 bytes and still gets 400, while the one with
    // over 70,000 gets 413, so the size limit has to lie between the two.
    const Case cases[] = {
        {"malformed", "{\"score\": 1, ", 400},
        {"not an object", "[1, 2]", 400},
        {"too deep", std::string(30000, '[') + std::string(30000, ']'), 400},
        {"65 levels", "{\"a\":" + std::string(64, '[') + std::string(64, ']') + "}", 400},
        {"score is text", "{\"score\": \"5\", \"playerId\": " + id + "}", 400},
        {"score missing", "{\"playerId\": " + id + "}", 400},
        {"score beyond 2^53", "{\"score\": 9007199254740993, \"playerId\": " + id + "}", 400},
        {"fractional score", "{\"score\": 1.5, \"playerId\": " + id + "}", 400},
        {"class is text", "{\"class\": \"a\", \"score\": 1, \"playerId\": " + id + "}", 400},
        {"metadata is text", "{\"metadata\": \"{}\", \"score\": 1, \"playerId\": " + id + "}", 400},
        {"metadata over 4 KB",
         "{\"metadata\": {\"a\": \"" + std::string(4100, 'x') + "\"}, \"score\": 1, \"playerId\": " + id + "}", 400},
        {"playerId is text", "{\"score\": 1, \"playerId\": \"" + id + "\"}", 400},
        {"empty", "", 400},
        {"oversized", "{\"score\": 1, \"pad\": \"" + std::string(70000, 'x') + "\"}", 413},
    };
    for (const auto& c : cases) {
        // Ann's own valid secret goes with each body, so a refusal can only be about the body.
        auto answer = Post("/v3/games/leaderboards/7/add", c.body, ann.secret);
        EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.body.substr(0, 200);
        EXPECT_TRUE(IsJsonError(answer)) << c.what;
    }
    // Checked before the accepted 64-level body is sent, because that one does put a score on the
    // board.
    EXPECT_EQ(Fetch(ann, "lifetime", 10, 0)["items"].size(), 0u);
    // 64 levels are fine; the depth is the body's own.
    EXPECT_EQ(Post("/v3/games/leaderboards/7/add", deep64, ann.secret).status, 200);
    // Registrations with wrong types store no player.
    EXPECT_EQ(Post("/v3/games/players", "{\"name\": 5}").status, 400);
    // The SDK's body sends this member as a number, so text of any kind is a type error.
    EXPECT_EQ(Post("/v3/games/players", "{\"dCpuCount\": \"eight\"}").status, 400);
}

TEST_F(RequestRulesTest, UnknownPathsAndMethodsAreJsonErrors) {
    auto ann = Register();
    EXPECT_EQ(Get("/v3/games/nothing", ann.secret).status, 404);
    // The server is started with board 7 alone, so 99 is well formed but unknown. The scope
    // "weekly" in the next request is refused in the same way.
    EXPECT_EQ(Get("/v3/games/leaderboards/99/scopes/lifetime?limit=5&aboveCount=0&playerId=" + std::to_string(ann.id),
                  ann.secret)
                  .status,
              404);
    EXPECT_EQ(Get("/v3/games/leaderboards/7/scopes/weekly?limit=5&aboveCount=0&playerId=" + std::to_string(ann.id),
                  ann.secret)
                  .status,
              404);
    // The path exists for POST, which is why the answer is 405 and not 404.
    auto wrongMethod = Get("/v3/games/players", ann.secret);
    EXPECT_EQ(wrongMethod.status, 405);
    EXPECT_TRUE(IsJsonError(wrongMethod));
}

}  // namespace
}  // namespace ServerTests
