// SIGTERM: not ready at once, still serving for --drain-seconds, then a clean exit.
#include <signal.h>

#include <thread>

#include "tests/server/ServerFixture.h"

namespace ServerTests {
namespace {

using DrainTest = ServerTest;

TEST_F(DrainTest, SigtermTurnsReadinessOffAtOnceAndServesOnForTheDrainTime) {
    auto options = DefaultOptions();
    options.extraArgs = {"--drain-seconds", "2"};
    StartServer(options);
    ASSERT_EQ(Get("/readyz").status, 200);
    auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(server->Pid(), SIGTERM), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Get("/readyz").status, 503) << "the load balancer must stop sending at once";
    // Still served meanwhile: requests the load balancer sent before it noticed.
    EXPECT_EQ(Get("/healthz").status, 200);
    EXPECT_EQ(Post("/v3/games/players", RegistrationBody()).status, 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    EXPECT_EQ(Post("/v3/games/players", RegistrationBody()).status, 200);
    EXPECT_EQ(server->Stop(), 0);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_GE(seconds, 2.0);
    EXPECT_LT(seconds, 6.0);
}

}  // namespace
}  // namespace ServerTests
