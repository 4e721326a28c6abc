// With --redis, rate limits count across servers: two servers allow the
// limit once, not twice.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "tests/support/GameServerProcess.h"

namespace {

using TestSupport::GameServerProcess;

TEST(SharedRateLimitTest, TwoServersOnOneRedisAllowTheRegistrationLimitOnce) {
    if (!std::getenv("GAMESERVER_TEST_REDIS")) GTEST_SKIP() << "needs GAMESERVER_TEST_REDIS";
    // Counts are per minute window: start well inside one.
    auto second =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count() %
        60;
    if (second > 50) std::this_thread::sleep_for(std::chrono::seconds(61 - second));
    std::string game = GameServerProcess::UniqueGameId("rates");
    GameServerProcess::Options options;
    options.games = {game};
    options.liftRateLimits = false;
    options.extraArgs = {"--rate-register", "5", "--rate-player", "0", "--trusted-proxy", "127.0.0.1"};
    GameServerProcess a(options);
    GameServerProcess b(options);
    ASSERT_TRUE(a.Start()) << a.Log();
    ASSERT_TRUE(b.Start()) << b.Log();
    // A client address of this run's own, so earlier runs in the same minute do not count.
    std::mt19937 random(std::random_device{}());
    std::string client = "10." + std::to_string(random() % 250) + "." + std::to_string(random() % 250) + "." +
                         std::to_string(random() % 250);
    int allowed = 0;
    for (int i = 0; i < 8; ++i) {
        auto& server = i < 4 ? a : b;
        auto answer = server.Request("POST", "/v3/games/players", "{\"name\":null}",
                                     {"pn: " + game, "X-Forwarded-For: " + client});
        if (answer.status == 200) ++allowed;
        if (answer.status == 429) {
            EXPECT_FALSE(answer.headers["retry-after"].empty());
        }
    }
    EXPECT_EQ(allowed, 5);
}

}  // namespace
