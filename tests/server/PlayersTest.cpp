/*
 * Drives the player endpoints over HTTP against a running server: registration, renaming, what
 * becomes of the secret, and the request limits. Register gives a test a player with an id and a
 * secret, and later calls pass that secret to act as the player. Names are checked through the
 * score list, so a player needs a score before their name can be seen there. The tests about
 * limits start the server again with their own options, since they need small budgets that a few
 * requests can use up.
 */
#include "tests/server/ServerFixture.h"

namespace ServerTests {
namespace {

using PlayersTest = ServerTest;

TEST_F(PlayersTest, RegistrationAnswersWhatTheSdkReadsAndASecret) {
    auto answer = Post("/v3/games/players", RegistrationBody());
    ASSERT_EQ(answer.status, 200) << answer.body;
    auto json = nlohmann::json::parse(answer.body);
    EXPECT_TRUE(json.at("playerId").is_number_integer());
    EXPECT_TRUE(json.at("deviceId").is_string());
    EXPECT_FALSE(json.at("name").get<std::string>().empty());  // a default name when none was sent
    ASSERT_TRUE(json.at("secret").is_string());
    EXPECT_EQ(json["secret"].get<std::string>().size(), 64u);  // 256 bits, hex
    // Two registrations are two players with their own secrets.
    auto other = Register();
    EXPECT_NE(other.id, json["playerId"].get<std::int64_t>());
    EXPECT_NE(other.secret, json["secret"].get<std::string>());
}

// Stops the server first, so its log and database file are no longer being written while they are
// searched for the secret.
TEST_F(PlayersTest, SecretIsNeverStoredOrLoggedInPlainText) {
    auto player = Register("\"Ann\"");
    server->Stop();
    std::string log = server->Log();
    EXPECT_EQ(log.find(player.secret), std::string::npos);
    // Only SQLite has a file of its own to search. substr(7) drops the "sqlite:" prefix, so
    // "sqlite:/tmp/a.db" becomes "/tmp/a.db".
    if (server->StorageUrl().starts_with("sqlite:")) {
        std::ifstream in(server->StorageUrl().substr(7), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // An empty read would let the search below pass without having looked at anything.
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes.find(player.secret), std::string::npos);
    }
}

TEST_F(PlayersTest, RenameChangesTheNameOthersSee) {
    auto player = Register("\"Ann\"");
    auto answer = Post("/v3/games/players/name",
                       "{\n  \"playerId\": " + std::to_string(player.id) + ",\n  \"name\": \"Bea\"\n}", player.secret);
    ASSERT_EQ(answer.status, 200) << answer.body;
    ASSERT_EQ(AddScore(player, 5).status, 200);
    auto list = Fetch(player, "lifetime", 10, 0);
    ASSERT_EQ(list["items"].size(), 1u);
    EXPECT_EQ(list["items"][0]["name"], "Bea");
}

// Each name must come back byte for byte, both in the registration answer and in the score list,
// and none may act as SQL on the way.
TEST_F(PlayersTest, SqlLookingNamesAreStoredVerbatimAndTheSchemaSurvives) {
    const std::vector<std::string> names = {
        "Robert'); DROP TABLE players;--",
        "x\" OR \"1\"=\"1",
        "'; DELETE FROM scores WHERE '1'='1",
        "名前 ü 😀",
    };
    std::vector<TestPlayer> players;
    for (const auto& name : names) {
        // Register takes the name as a piece of JSON, so dump() adds the quotes and escapes those
        // inside the name.
        auto player = Register(nlohmann::json(name).dump());
        EXPECT_EQ(player.name, name);
        ASSERT_EQ(AddScore(player, 10).status, 200);
        players.push_back(player);
    }
    auto list = Fetch(players[0], "lifetime", 100, 0);
    // The count is checked before the names go into a set, which would hide a player listed twice.
    // The set in turn makes the order of the equal scores irrelevant.
    ASSERT_EQ(list["items"].size(), names.size());
    std::set<std::string> seen;
    for (const auto& item : list["items"]) seen.insert(item["name"].get<std::string>());
    EXPECT_EQ(seen, std::set<std::string>(names.begin(), names.end()));
    // The tables are all still there: a new registration still works.
    EXPECT_GT(Register().id, 0);
}

TEST_F(PlayersTest, RegistrationIsRateLimitedPerAddress) {
    auto options = DefaultOptions();
    options.liftRateLimits = false;
    options.sharedRedis = false;
    options.extraArgs = {"--rate-register", "2"};
    StartServer(options);
    EXPECT_EQ(Post("/v3/games/players", RegistrationBody()).status, 200);
    EXPECT_EQ(Post("/v3/games/players", RegistrationBody()).status, 200);
    auto refused = Post("/v3/games/players", RegistrationBody());
    EXPECT_EQ(refused.status, 429);
    EXPECT_TRUE(IsJsonError(refused));
    // The header must be present before it is indexed below. atoi gives 0 for text that is not a
    // number, so such a value fails the check for at least 1 too.
    ASSERT_TRUE(refused.headers.contains("retry-after"));
    EXPECT_GE(std::atoi(refused.headers["retry-after"].c_str()), 1);
}

TEST_F(PlayersTest, OnlyATrustedProxyNamesTheClient) {
    auto registerFrom = [&](const std::string& client) {
        return server->Request("POST", "/v3/games/players", RegistrationBody(),
                               {"pn: " + game, "X-Forwarded-For: 203.0.113.9, " + client});
    };
    for (bool trusted : {true, false}) {
        auto options = DefaultOptions();
        options.liftRateLimits = false;
        options.sharedRedis = false;
        options.extraArgs = {"--rate-register", "1", "--rate-player", "0"};
        if (trusted) options.extraArgs.insert(options.extraArgs.end(), {"--trusted-proxy", "127.0.0.1"});
        // Each round starts a new server with a budget of one registration. Trusted, the answers
        // are 200, 429, 200; untrusted, all three requests count against the one connecting
        // address and give 200, 429, 429.
        StartServer(options);
        EXPECT_EQ(registerFrom("10.0.0.1").status, 200) << trusted;
        EXPECT_EQ(registerFrom("10.0.0.1").status, 429) << trusted;
        // Another client behind the proxy has a budget of its own; without the
        // trust, the header is anyone's to write and counts for nothing.
        EXPECT_EQ(registerFrom("10.0.0.2").status, trusted ? 200 : 429) << trusted;
    }
}

TEST_F(PlayersTest, PlayerRequestsAreRateLimitedPerPlayer) {
    auto options = DefaultOptions();
    options.liftRateLimits = false;
    // A registration rate of 0 sets no limit, so both players below can register from one address.
    options.extraArgs = {"--rate-register", "0", "--rate-player", "3"};
    StartServer(options);
    auto player = Register();
    auto other = Register();
    // Three scores use up the budget of 3 and the fourth is refused. The registration itself does
    // not count against it, or the third score would already fail.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(AddScore(player, i).status, 200);
    auto refused = AddScore(player, 9);
    EXPECT_EQ(refused.status, 429);
    EXPECT_TRUE(refused.headers.contains("retry-after"));
    EXPECT_EQ(AddScore(other, 1).status, 200);  // another player has a budget of their own
}

}  // namespace
}  // namespace ServerTests
