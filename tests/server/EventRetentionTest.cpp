// Retention removes exactly the event records older than its days, in
// bounded batches, with several servers on one database taking turns.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/privacy/EventRetention.h"
#include "server/storage/StorageFactory.h"
#include "tests/support/GameServerProcess.h"

namespace GameServer {
namespace {

// Long before any other suite's records: on a database shared with them,
// retention at this "now" removes only this test's old ones.
constexpr std::int64_t NOW = 1'000'000'000;
constexpr std::int64_t DAY = 86400;

class EventRetentionTest : public ::testing::Test {
protected:
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / TestSupport::GameServerProcess::UniqueGameId("retention");
    void SetUp() override { std::filesystem::create_directories(folder); }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // The storages this machine can test: SQLite always, the shared one when given.
    std::vector<std::string> Urls() const {
        std::vector<std::string> urls = {"sqlite:" + (folder / "events.sqlite").string()};
        if (const char* shared = std::getenv("GAMESERVER_TEST_STORAGE"); shared && *shared) urls.emplace_back(shared);
        return urls;
    }
    static std::vector<EventRecord> Records(GameId game, PlayerId player, int count, std::int64_t receivedAt,
                                            const std::string& tag) {
        std::vector<EventRecord> records;
        for (int i = 0; i < count; ++i) {
            const std::string body = "{\"tag\":\"" + tag + "\",\"i\":" + std::to_string(i) + "}";
            records.push_back({game, player, "level", tag + std::to_string(i), body, true, receivedAt});
        }
        return records;
    }
};

TEST_F(EventRetentionTest, ExactlyTheRecordsOlderThanTheDaysGoWithSeveralServersAtOnce) {
    for (const std::string& url : Urls()) {
        SCOPED_TRACE(url.substr(0, url.find(':')));
        auto first = OpenStorage(url, folder);
        first->Migrate();
        auto second = OpenStorage(url, folder);
        const GameId game = first->EnsureGame(TestSupport::GameServerProcess::UniqueGameId("retention")).id;
        const PlayerId player = first->CreatePlayer(game, NewPlayer{"Ann", "", "dev", "{}", "h", NOW}).id;
        // Older than 30 days by a second, more than two batches of them; and
        // records on the edge and newer, which stay.
        const int old = static_cast<int>(EventRetention::BATCH) * 2 + 17;
        first->StoreEvents(Records(game, player, old, NOW - 30 * DAY - 1, "old"));
        first->StoreEvents(Records(game, player, 5, NOW - 30 * DAY, "edge"));
        first->StoreEvents(Records(game, player, 7, NOW - DAY, "new"));

        std::atomic<std::size_t> removed{0};
        std::vector<std::thread> servers;
        for (Storage* storage : {first.get(), second.get()}) {
            servers.emplace_back([storage, &removed] {
                EventRetention retention(*storage, 30, [] { return NOW; });
                // Two rounds each: a round skipped while the other server removes is made up later.
                removed += retention.RunOnce();
                removed += retention.RunOnce();
            });
        }
        for (auto& t : servers) t.join();

        EXPECT_EQ(removed.load(), static_cast<std::size_t>(old));
        EXPECT_EQ(first->CountEvents(game, "", false), 12);
        std::vector<std::string> kept;
        first->ForEachEvent(game, "", [&](const EventRecord& r) { kept.push_back(r.contentHash.substr(0, 3)); });
        EXPECT_EQ(std::count(kept.begin(), kept.end(), "old"), 0);
        EXPECT_EQ(std::count(kept.begin(), kept.end(), "edg"), 5);
        first->ErasePlayer(game, player, std::nullopt);
    }
}

}  // namespace
}  // namespace GameServer
