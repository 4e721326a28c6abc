/*
 * Runs the client's logging path against a real game server process and then asks that server how
 * many events it stored. The test starts the server and points the client at its base URL before
 * anything is logged. It then logs one ad record and a threshold's worth of gameplay records, and
 * steps frames until both queues are empty. The files and the server's own counts are compared
 * last, once the uploads are through.
 */
#include <gtest/gtest.h>

#include <string>

#include "analytics/serverlog/ServerLogChannel.h"
#include "engine/web/BackendAddress.h"
#include "tests/analytics/serverlog/ServerLogFixture.h"
#include "tests/support/GameServerProcess.h"

using Analytics::ServerAnalytics;
using TestSupport::GameServerProcess;

namespace {

class ServerAnalyticsBackendTest : public ServerLogFixture {
protected:
    long CountEvents(const GameServerProcess& backend, const char* channel) {
        std::string out;
        // A failed admin command gives -1, which matches no expected count, so the comparison
        // fails.
        if (backend.Admin({"count-events", "--game", GameServerProcess::GamePackageId(), "--channel", channel}, &out) !=
            0)
            return -1;
        return std::stol(out);
    }
};

// End to end through the real backend (no player secret yet: --auth optional).
TEST_F(ServerAnalyticsBackendTest, BothChannelsReachTheBackendAndLeaveTheirFiles) {
    GameServerProcess::Options options;
    options.games = {GameServerProcess::GamePackageId()};
    options.auth = "optional";
    GameServerProcess backend(options);
    ASSERT_TRUE(backend.Start()) << backend.Log();
    Engine::BackendAddress::Set(backend.BaseUrl());

    ASSERT_TRUE(LogAd("default").get());
    std::vector<std::shared_future<void>> decided;
    // The last record reaches the threshold and starts the upload; forceSend stays false so that
    // the count alone does it.
    for (int level = 1; level <= ServerAnalytics::GAMEPLAY_EVENT_SEND_THRESHOLD; ++level)
        decided.push_back(ServerAnalytics::LogAnalyticsGameplay(Gameplay(level), false));
    ASSERT_TRUE(StepUntil([] {
        return ServerAnalytics::AnalyticsLevel().Size() == 0 && ServerAnalytics::AnalyticsAds().Size() == 0 &&
               !ServerAnalytics::AnalyticsAds().UploadInFlight();
    })) << backend.Log();
    EXPECT_EQ(FileText(ServerAnalytics::gameDataLogPath), "\n");
    EXPECT_EQ(FileText(ServerAnalytics::adLogPath), "\n");
    EXPECT_EQ(CountEvents(backend, "level"), ServerAnalytics::GAMEPLAY_EVENT_SEND_THRESHOLD);
    EXPECT_EQ(CountEvents(backend, "ad"), 1);
}

}  // namespace
