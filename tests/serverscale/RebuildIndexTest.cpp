// gameserver-admin rebuild-index fills a Redis index that restarted empty.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "tests/support/GameServerProcess.h"

namespace {

using TestSupport::GameServerProcess;

// Runs one redis-cli command through the shell and returns what it printed. Error output is folded
// in, so an empty result means that redis-cli printed nothing at all, not even a complaint.
std::string RedisCli(const std::string& url, const std::string& command) {
    std::string line = "redis-cli -u '" + url + "' " + command + " 2>&1";
    FILE* pipe = ::popen(line.c_str(), "r");
    std::string out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

TEST(RebuildIndexTest, AnEmptiedRedisIndexIsFilledAgainFromTheDatabase) {
    const char* redis = std::getenv("GAMESERVER_TEST_REDIS");
    if (!redis || !*redis) GTEST_SKIP() << "needs GAMESERVER_TEST_REDIS";
    std::string game = GameServerProcess::UniqueGameId("rebuild");
    GameServerProcess::Options options;
    options.games = {game};
    options.boards = {7};
    GameServerProcess server(options);
    ASSERT_TRUE(server.Start()) << server.Log();
    auto registered = server.Request("POST", "/v3/games/players", "{\"name\":null}", {"pn: " + game});
    auto player = nlohmann::json::parse(registered.body);
    std::string body = "{\"score\": 42, \"playerId\": " + std::to_string(player["playerId"].get<std::int64_t>()) + "}";
    // The accepted score puts a row in the database and an entry in the index; the row is what the
    // rebuild later works from.
    ASSERT_EQ(server
                  .Request("POST", "/v3/games/leaderboards/7/add", body,
                           {"pn: " + game, "Authorization: Bearer " + player["secret"].get<std::string>()})
                  .status,
              200);
    auto keys = [&] { return RedisCli(redis, "--scan --pattern 'gameserver:rank:*'"); };
    // Shows that the server really writes its index to this Redis; otherwise finding it empty
    // below would prove nothing.
    ASSERT_FALSE(keys().empty());
    // This wipes every database on that Redis server, so GAMESERVER_TEST_REDIS must name one that
    // holds nothing worth keeping.
    RedisCli(redis, "FLUSHALL");
    ASSERT_TRUE(keys().empty());
    std::vector<std::string> args = {"rebuild-index", "--redis", redis};
    // A variable that is set but empty counts as unset, and the key file in the server's data
    // directory is used.
    if (const char* key = std::getenv("GAMESERVER_TEST_KEY_FILE"); key && *key) {
        args.push_back("--secret-key-file");
        args.push_back(key);
    } else {
        args.push_back("--secret-key-file");
        args.push_back((server.DataDir() / "server.key").string());
    }
    std::string out;
    ASSERT_EQ(server.Admin(args, &out), 0) << out;
    EXPECT_NE(out.find("rank index rebuilt"), std::string::npos);
    // The success message alone is not enough: the keys must be back in Redis.
    EXPECT_FALSE(keys().empty());
}

}  // namespace
