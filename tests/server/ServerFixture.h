/*
 * Gives the server tests a running game server and short helpers to talk to it. SetUp starts a
 * process with a fresh game and board 7; a test that needs other settings changes DefaultOptions()
 * and calls StartServer again. Register returns the id and secret that the score and fetch helpers
 * then put into their bodies and headers. Requests pass through Post or Get, which take their
 * header lines from Headers, or go straight to the server object when a test needs unusual
 * headers.
 */
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/GameServerProcess.h"

namespace ServerTests {

using TestSupport::GameServerProcess;
using TestSupport::HttpAnswer;

/// A registered player as the tests hold it.
struct TestPlayer {
    // Stays -1 until Register fills it from the answer, so an unfilled player cannot be taken for
    // a registered one.
    std::int64_t id = -1;
    std::string deviceId;
    std::string name;
    std::string secret;
};

/// The indented registration body the SDK writes.
inline std::string RegistrationBody(const std::string& nameJson = "null") {
    // The name is inserted as raw JSON, so a caller passes "\"Ann\"" with its quotes; the default
    // null asks for no name.
    return "{\n  \"advertisingId\": null,\n  \"name\": " + nameJson +
           ",\n  \"dModel\": \"Pixel 7\",\n  \"dName\": \"phone\",\n  \"dIdentifier\": \"abc-123\",\n"
           "  \"dOs\": \"Android OS 13 / API-33\",\n  \"dCpuCount\": 8,\n  \"dMemory\": 7680,\n"
           "  \"dLanguage\": \"English\"\n}";
}

/// One server with its own game (board 7 created) per test.
class ServerTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so each gets its own game id and does
    // not see rows of others in a shared storage.
    std::string game = GameServerProcess::UniqueGameId("suite");
    std::unique_ptr<GameServerProcess> server;

    GameServerProcess::Options DefaultOptions() {
        GameServerProcess::Options options;
        options.games = {game};
        options.boards = {7};
        options.fakeVerifier = true;
        return options;
    }
    void StartServer(GameServerProcess::Options options) {
        // Assigning destroys the previous process object before the new one starts. The assertion
        // below returns from this helper alone: after a failure in SetUp the test body is skipped,
        // but a test that calls StartServer itself runs on.
        server = std::make_unique<GameServerProcess>(std::move(options));
        ASSERT_TRUE(server->Start()) << server->Log();
    }
    void SetUp() override { StartServer(DefaultOptions()); }

    std::vector<std::string> Headers(const std::string& secret = "", const std::string& pn = "*") const {
        std::vector<std::string> headers;
        // "*" stands for this test's game and an empty string leaves the header out, so a test can
        // send a different game or none.
        if (pn == "*") {
            headers.push_back("pn: " + game);
        } else if (!pn.empty()) {
            headers.push_back("pn: " + pn);
        }
        headers.push_back("p: 1");
        if (!secret.empty()) headers.push_back("Authorization: Bearer " + secret);
        return headers;
    }
    HttpAnswer Post(const std::string& path, const std::string& body, const std::string& secret = "") const {
        return server->Request("POST", path, body, Headers(secret));
    }
    HttpAnswer Get(const std::string& path, const std::string& secret = "") const {
        return server->Request("GET", path, "", Headers(secret));
    }
    TestPlayer Register(const std::string& nameJson = "null") const {
        auto answer = Post("/v3/games/players", RegistrationBody(nameJson));
        // An ASSERT needs a void function, so a bad status is recorded here and at() or parse()
        // then throws on an unusable body.
        EXPECT_EQ(answer.status, 200) << answer.body;
        auto json = nlohmann::json::parse(answer.body);
        return TestPlayer{json.at("playerId").get<std::int64_t>(), json.at("deviceId").get<std::string>(),
                          json.at("name").get<std::string>(), json.at("secret").get<std::string>()};
    }
    /// POST .../add with the SDK's member order.
    HttpAnswer AddScore(const TestPlayer& player, std::int64_t score, std::optional<int> clazz = {},
                        const std::string& metadataJson = "", int board = 7) const {
        // Members that are not set are left out, not sent as null. Score 5 for player 12 gives
        // just "score": 5 and "playerId": 12. The metadata is raw JSON, like the name in a
        // registration.
        std::string body = "{\n";
        if (clazz) body += "  \"class\": " + std::to_string(*clazz) + ",\n";
        if (!metadataJson.empty()) body += "  \"metadata\": " + metadataJson + ",\n";
        body += "  \"score\": " + std::to_string(score) + ",\n  \"playerId\": " + std::to_string(player.id) + "\n}";
        return Post("/v3/games/leaderboards/" + std::to_string(board) + "/add", body, player.secret);
    }
    HttpAnswer UpdateScore(const TestPlayer& player, std::int64_t score, std::optional<int> clazz = {}) const {
        std::string body =
            "{\n  \"playerId\": " + std::to_string(player.id) + ",\n  \"score\": " + std::to_string(score);
        // The class comes last here and carries its own leading comma, so the body stays valid
        // JSON without it.
        if (clazz) body += ",\n  \"class\": " + std::to_string(*clazz);
        body += "\n}";
        return Post("/v3/games/leaderboards/7/update", body, player.secret);
    }
    /// The fetched list, or a failed expectation.
    nlohmann::json Fetch(const TestPlayer& player, const std::string& scope, int limit, int above,
                         const std::string& extra = "", const std::string& suffix = "") const {
        // The suffix follows the scope directly, and extra goes in front of "limit", so a
        // non-empty extra has to end with "&".
        std::string path = "/v3/games/leaderboards/7/scopes/" + scope + suffix + "?" + extra +
                           "limit=" + std::to_string(limit) + "&aboveCount=" + std::to_string(above) +
                           "&playerId=" + std::to_string(player.id);
        auto answer = Get(path, player.secret);
        EXPECT_EQ(answer.status, 200) << path << " " << answer.body;
        // After a failure the caller gets an empty object. Reading ["items"].size() from it gives
        // 0, while Ids and Ranks throw because they use at().
        return answer.status == 200 ? nlohmann::json::parse(answer.body) : nlohmann::json::object();
    }
    static std::vector<std::int64_t> Ids(const nlohmann::json& list) {
        std::vector<std::int64_t> ids;
        // Keeps the order of the answer, so a test can compare the ranking and not just the
        // members.
        for (const auto& item : list.at("items")) ids.push_back(item.at("playerId").get<std::int64_t>());
        return ids;
    }
    static std::vector<int> Ranks(const nlohmann::json& list) {
        std::vector<int> ranks;
        for (const auto& item : list.at("items")) ranks.push_back(item.at("rank").get<int>());
        return ranks;
    }
    std::int64_t CountEvents(const std::string& channel = "") const {
        std::string out;
        std::vector<std::string> args = {"count-events", "--game", game};
        if (!channel.empty()) {
            args.push_back("--channel");
            args.push_back(channel);
        }
        EXPECT_EQ(server->Admin(args, &out), 0);
        // atoll stops at the line end after the number and gives 0 when there is none.
        return std::atoll(out.c_str());
    }
    static bool IsJsonError(const HttpAnswer& answer) {
        // With exceptions turned off, invalid JSON comes back as a discarded value, which is not
        // an object, so the answer is false and nothing is thrown.
        auto json = nlohmann::json::parse(answer.body, nullptr, false);
        return json.is_object() && json.contains("error") && json["error"].is_string();
    }
};

}  // namespace ServerTests
