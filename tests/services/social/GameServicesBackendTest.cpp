// Registration and rename against the real backend: the secret it hands out
// is what lets the player act afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "engine/core/AttachComponent.h"
#include "engine/core/World.h"
#include "engine/web/BackendAddress.h"
#include "services/AnalyticsCalls.h"
#include "services/prefs/CorvanePlayerPrefs.h"
#include "services/social/GameServices.h"
#include "services/social/RenamePlayerTask.h"
#include "tests/support/GameServerProcess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SdkSandbox.h"

namespace {

using namespace std::chrono_literals;
using TestSupport::GameServerProcess;
using ZendrikSDK::CorvanePlayerPrefs;
using ZendrikSDK::SocialPlatforms::GameServices;
using ZendrikSDK::SocialPlatforms::RenamePlayerTask;

// The server process is given a single game, the one named by GamePackageId().
GameServerProcess::Options GameOnly() {
    GameServerProcess::Options options;
    options.games = {GameServerProcess::GamePackageId()};
    return options;
}

class GameServicesBackendTest : public ::testing::Test {
protected:
    // A fatal check here makes gtest skip the test body, so no test runs against a server that
    // failed to start.
    void SetUp() override {
        ASSERT_TRUE(server.Start()) << server.Log();
        Engine::BackendAddress::Set(server.BaseUrl());
        GameServices::ResetForTests();
        ZendrikSDK::AnalyticsCalls::Reset();
        services = Engine::AddComponentTo<GameServices>(*Engine::World::Current().CreateObject("GameServices"));
        world.Step();
    }
    // Runs while the members are still alive, so the address is withdrawn before the server
    // process ends.
    void TearDown() override {
        Engine::BackendAddress::Set("");
        GameServices::ResetForTests();
        ZendrikSDK::AnalyticsCalls::Reset();
    }

    // Results are delivered while the world is stepped, so waiting without stepping would never
    // see them. False means that 10 s have passed.
    bool StepUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            world.Step();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // (succeeded, failure message) of one rename.
    std::pair<bool, bool> Rename(const std::string& name) {
        // A rename that works gives {true, false} and a refused one {false, true}. {false, false}
        // means that neither callback came in time, and both true would mean that both ran, so
        // comparing the pair catches either case.
        bool ok = false, failed = false;
        RenamePlayerTask task([&](std::string) { failed = true; }, [&] { ok = true; });
        task.Rename(name);
        EXPECT_TRUE(StepUntil([&] { return ok || failed; }));
        return {ok, failed};
    }

    SdkTest::SdkSandbox sandbox;
    LogCapture log;
    // Declared before `world`, so the world is destroyed first and the server is still there while
    // it goes.
    GameServerProcess server{GameOnly()};
    Engine::World world;
    GameServices* services = nullptr;
};

TEST_F(GameServicesBackendTest, RegistersStoresTheSecretAndRenamesWithIt) {
    services->Initialize();
    ASSERT_TRUE(StepUntil([] { return GameServices::IsInitialized(); })) << log.Count("ReportPlayerTask");
    const int id = CorvanePlayerPrefs::PlayerId();
    // An install without a registration reads -1, so any id from 0 up counts.
    EXPECT_GE(id, 0);
    EXPECT_FALSE(CorvanePlayerPrefs::DeviceId().empty());
    EXPECT_TRUE(CorvanePlayerPrefs::PlayerName().has_value());
    const std::string secret = CorvanePlayerPrefs::PlayerSecret();
    // An empty secret has to stop the test here: searching the log for an empty text would prove
    // nothing.
    ASSERT_FALSE(secret.empty());
    EXPECT_EQ(log.Count(secret), 0u);

    EXPECT_EQ(Rename("Renamed One"), std::make_pair(true, false));

    // Without the secret the backend refuses the same rename.
    CorvanePlayerPrefs::PlayerSecret("");
    EXPECT_EQ(Rename("Renamed Two"), std::make_pair(false, true));
    // A wrong secret neither.
    CorvanePlayerPrefs::PlayerSecret("0000");
    EXPECT_EQ(Rename("Renamed Three"), std::make_pair(false, true));
}

TEST_F(GameServicesBackendTest, ASecondStartSendsNothing) {
    services->Initialize();
    ASSERT_TRUE(StepUntil([] { return GameServices::IsInitialized(); }));
    // Requests are counted by the line the client logs for each one, starting after the first
    // registration.
    const std::size_t requests = log.Count("rest request url: ");
    // A new process of the same install.
    GameServices::ResetForTests();
    // The id is also cached in memory; forgetting it makes the second start read the stored one.
    CorvanePlayerPrefs::ForgetCachedPlayerId();
    services->Initialize();
    // Checked before the world is stepped: the stored id settles it without waiting for an answer.
    EXPECT_TRUE(GameServices::IsInitialized());
    const auto until = std::chrono::steady_clock::now() + 200ms;
    while (std::chrono::steady_clock::now() < until) world.Step();
    EXPECT_EQ(log.Count("rest request url: "), requests);
}

}  // namespace
