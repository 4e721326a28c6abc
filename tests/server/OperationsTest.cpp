// Remote configuration, health, metrics, periods with a fixed clock, and the admin tool.
#include "tests/server/ServerFixture.h"

namespace ServerTests {
namespace {

using OperationsTest = ServerTest;

// Two games hold the same key with different values, so an answer that ignored the "pn" header
// would fail one of the two comparisons.
TEST_F(OperationsTest, RemoteConfigIsPerGameAndFallsBackWithoutPn) {
    ASSERT_TRUE(server->SetRemoteConfig(game, "enable_server_analytics", "true"));
    // Values travel as plain strings: this one must come back as the text itself, not as a nested
    // object, just as "true" does not become a boolean.
    ASSERT_TRUE(server->SetRemoteConfig(game, "ads_config", "{\"a\":1}"));
    std::string other = GameServerProcess::UniqueGameId("other");
    ASSERT_TRUE(server->SetRemoteConfig(other, "enable_server_analytics", "false"));
    auto mine = server->Request("GET", "/v1/config/remote", "", {"pn: " + game, "p: 1"});
    ASSERT_EQ(mine.status, 200);
    EXPECT_EQ(nlohmann::json::parse(mine.body),
              (nlohmann::json{{"enable_server_analytics", "true"}, {"ads_config", "{\"a\":1}"}}));
    auto theirs = server->Request("GET", "/v1/config/remote", "", {"pn: " + other, "p: 1"});
    EXPECT_EQ(nlohmann::json::parse(theirs.body), (nlohmann::json{{"enable_server_analytics", "false"}}));
    // No "pn": the default game (the first configured one when none is named).
    auto fallback = server->Request("GET", "/v1/config/remote");
    EXPECT_EQ(fallback.status, 200);
    EXPECT_TRUE(nlohmann::json::parse(fallback.body).is_object());
    // The fallback covers only a missing header; a package name the server does not know gets 404
    // and not the default game's values.
    EXPECT_EQ(server->Request("GET", "/v1/config/remote", "", {"pn: com.example.unknown"}).status, 404);
    // The deletion comes from the admin tool while the server runs, and the very next request must
    // already show it.
    ASSERT_EQ(server->Admin({"delete-config", "--game", game, "ads_config"}), 0);
    mine = server->Request("GET", "/v1/config/remote", "", {"pn: " + game});
    EXPECT_EQ(nlohmann::json::parse(mine.body), (nlohmann::json{{"enable_server_analytics", "true"}}));
}

// Plain TEST without the fixture, since printing the help needs no running server. The binary is
// run through a pipe and its output collected until fread returns 0.
TEST(ServerCommandLineTest, HelpListsTheOptionsScriptsRelyOn) {
    std::string command = GameServerProcess::ServerBinary().string() + " --help";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string help;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) help.append(buffer, n);
    // pclose gives the exit status of the command, so asking for help must count as success.
    EXPECT_EQ(::pclose(pipe), 0);
    for (const char* option : {"--config", "--listen", "--port", "--port-file", "--storage", "--max-body", "--threads",
                               "--log-level", "--auth", "--data-dir", "--provider-verifier", "--trusted-proxy",
                               "--rate-register", "--rate-player", "--redis", "--game"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

TEST_F(OperationsTest, HealthReadinessAndMetrics) {
    EXPECT_EQ(server->Request("GET", "/healthz").status, 200);
    EXPECT_EQ(server->Request("GET", "/readyz").status, 200);
    auto ann = Register();
    ASSERT_EQ(AddScore(ann, 3).status, 200);
    // The empty secret makes this the second request to the add route, after ann's accepted one.
    // The duration histogram carries no status label, so its +Inf bucket must hold both, while the
    // 401 counter holds 1.
    Post("/v3/games/leaderboards/7/add", "{}", "");  // a 401
    auto metrics = server->Request("GET", "/metrics");
    ASSERT_EQ(metrics.status, 200);
    EXPECT_NE(metrics.headers["content-type"].find("text/plain"), std::string::npos);
    // The counts are exact, so another registration or add earlier in this test would change them.
    // The route label holds {id} in place of the board number, which keeps one series for all
    // boards.
    for (const char* line :
         {"gameserver_requests_total{route=\"/v3/games/players\",status=\"200\"} 1",
          "gameserver_requests_total{route=\"/v3/games/leaderboards/{id}/add\",status=\"401\"} 1",
          "gameserver_request_duration_seconds_bucket{route=\"/v3/games/leaderboards/{id}/add\",le=\"+Inf\"} 2",
          "gameserver_storage_errors_total 0", "gameserver_records_ingested_total 0"})
        EXPECT_NE(metrics.body.find(line), std::string::npos) << line;
}

TEST_F(OperationsTest, AccessLogShowsNoSecretsOrBodies) {
    auto ann = Register("\"VerySecretName\"");
    ASSERT_EQ(AddScore(ann, 3, std::nullopt, "{\"hidden\": \"metadata-text\"}").status, 200);
    Fetch(ann, "lifetime", 5, 0);
    std::string log = server->Log();
    // Finding an expected line first proves that the log was captured; on an empty log the checks
    // for hidden text below would pass without meaning anything.
    EXPECT_NE(log.find("POST /v3/games/players 200"), std::string::npos) << log;
    for (const std::string& hidden : {ann.secret, std::string("VerySecretName"), std::string("metadata-text")})
        EXPECT_EQ(log.find(hidden), std::string::npos) << hidden;
}

TEST_F(OperationsTest, PeriodRemainSecondsAndScopeEdgesFollowTheClock) {
    // Sunday 2024-03-31 23:59:58 UTC: two seconds before the weekly period and the month end.
    const std::int64_t sundayNight = 1711929598;
    auto options = DefaultOptions();
    options.fixedTime = sundayNight;
    // Starts the server with the fixed time before any player or score is written, so that the
    // score belongs to the week and month about to end.
    StartServer(options);
    auto info = Get("/v3/games/leaderboards/7/scopes/periodically/info");
    ASSERT_EQ(info.status, 200);
    std::int64_t remain = nlohmann::json::parse(info.body)["remainSeconds"];
    // The period ends at 1711929600, two seconds after the fixed time; 1 is accepted as well, for
    // a second that passes before the answer.
    EXPECT_GE(remain, 1);
    EXPECT_LE(remain, 2);
    auto ann = Register();
    ASSERT_EQ(AddScore(ann, 40).status, 200);
    server->Stop();

    // Monday 2024-04-01 00:00:05: a new week and a new month; the lifetime board keeps the score.
    options.fixedTime = sundayNight + 7;
    options.dataDir = server->DataDir();
    options.storage = server->StorageUrl();
    auto later = std::make_unique<GameServerProcess>(options);
    ASSERT_TRUE(later->Start()) << later->Log();
    std::swap(server, later);
    // All three lists read the same stored data, so the empty ones below come from the change of
    // period and not from a lost score.
    EXPECT_EQ(Fetch(ann, "lifetime", 5, 0)["items"].size(), 1u);
    EXPECT_EQ(Fetch(ann, "periodically", 5, 0)["items"].size(), 0u);
    EXPECT_EQ(Fetch(ann, "monthly", 5, 0)["items"].size(), 0u);
    info = Get("/v3/games/leaderboards/7/scopes/periodically/info");
    remain = nlohmann::json::parse(info.body)["remainSeconds"];
    // Five seconds of the new week are gone, which leaves at most 604800 - 5 = 604795. The lower
    // bound allows two more seconds for starting up and the calls above.
    EXPECT_LE(remain, 7 * 24 * 3600 - 5);
    EXPECT_GE(remain, 7 * 24 * 3600 - 7);
}

// Ann gets a score and an event so that the deletion has something to remove in both places. Bob
// sends no event, so a total of 0 afterwards means hers is gone.
TEST_F(OperationsTest, AdminDeletesAPlayerAndAllTheirData) {
    auto ann = Register();
    auto bob = Register();
    ASSERT_EQ(AddScore(ann, 9).status, 200);
    ASSERT_EQ(AddScore(bob, 6).status, 200);
    ASSERT_EQ(
        Post("/v4/eventlog/level",
             "{\"events\":[{\"userId\":1,\"sessionId\":1,\"appVersion\":\"1\",\"eventAt\":1,\"data\":{\"level\":1,"
             "\"result\":\"WIN\"}}]}",
             ann.secret)
            .status,
        200);
    ASSERT_EQ(server->Admin({"delete-player", "--game", game, "--player", std::to_string(ann.id)}), 0);
    EXPECT_EQ(CountEvents(), 0);
    EXPECT_EQ(Post("/v4/eventlog/level", "{\"events\":[]}", ann.secret).status, 401);  // the secret is gone
    EXPECT_EQ(Ids(Fetch(bob, "lifetime", 5, 4)), std::vector<std::int64_t>{bob.id});
    // The running server's index forgets the deleted player once it meets the gap: bob moves up.
    EXPECT_EQ(Ranks(Fetch(bob, "lifetime", 5, 4)), std::vector<int>{1});
    // Deleting the same player again must report failure through the exit code, so a script can
    // tell that nothing was there.
    EXPECT_NE(server->Admin({"delete-player", "--game", game, "--player", std::to_string(ann.id)}), 0);
    std::string status;
    ASSERT_EQ(server->Admin({"migrations"}, &status), 0);
    EXPECT_NE(status.find("schema version"), std::string::npos);
}

TEST_F(OperationsTest, ConfigFileProvisionsGamesBoardsAndOptions) {
    std::string configured = GameServerProcess::UniqueGameId("config");
    auto options = DefaultOptions();
    // With the games and boards of the default options cleared, whatever list-games prints below
    // must come from the config file.
    options.games.clear();
    options.boards.clear();
    std::filesystem::path config = std::filesystem::temp_directory_path() / (configured + ".json");
    {
        std::ofstream out(config);
        // nlohmann turns a braced list into an object when each element is a pair that starts with
        // a string, and into an array otherwise; the additional braces make "games" an array of
        // one object. A board may be a bare number or an object with its own period.
        out << nlohmann::json{
            {"games",
             {{{"packageId", configured},
               {"boards", {3, {{"number", 4}, {"periodSeconds", 3600}}}},
               {"remoteConfig", {{"enable_server_analytics", "true"}}}}}},
            {"maxBody",
             2000}}.dump();
    }
    options.extraArgs = {"--config", config.string()};
    // Replaces the fixture's server, so the requests and admin calls below go to the one started
    // with the config file.
    server = std::make_unique<GameServerProcess>(options);
    ASSERT_TRUE(server->Start()) << server->Log();
    std::string listed;
    ASSERT_EQ(server->Admin({"list-games"}, &listed), 0);
    // Board 3 was given as a bare number and gets the default period of 7 * 24 * 3600 = 604800
    // seconds; board 4 keeps its own 3600.
    EXPECT_NE(listed.find(configured + "\n  board 3 period 604800"), std::string::npos) << listed;
    EXPECT_NE(listed.find("board 4 period 3600"), std::string::npos) << listed;
    auto values = server->Request("GET", "/v1/config/remote", "", {"pn: " + configured});
    EXPECT_EQ(nlohmann::json::parse(values.body)["enable_server_analytics"], "true");
    // The name alone has 2100 characters, over the maxBody of 2000 set in the file, so the 413
    // shows that the limit was read from there.
    auto big = server->Request("POST", "/v3/games/players", RegistrationBody("\"" + std::string(2100, 'n') + "\""),
                               {"pn: " + configured});
    EXPECT_EQ(big.status, 413);
    std::filesystem::remove(config);
}

}  // namespace
}  // namespace ServerTests
