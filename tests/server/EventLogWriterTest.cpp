// Group commit stores batches of many requests in one transaction; each batch
// still learns exactly how many of its own records were new.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "server/storage/EventLogWriter.h"
#include "server/storage/SqliteStorage.h"
#include "tests/support/GameServerProcess.h"

namespace GameServer {
namespace {

EventRecord EventOf(GameId game, PlayerId player, const std::string& hash) {
    return EventRecord{game, player, "level", hash, "{}", true, 1};
}

TEST(EventLogWriterTest, ConcurrentBatchesGetTheirOwnExactCounts) {
    auto folder = std::filesystem::temp_directory_path() / TestSupport::GameServerProcess::UniqueGameId("eventlog");
    std::filesystem::create_directories(folder);
    {
        SqliteStorage storage(folder / "db.sqlite");
        storage.Migrate();
        GameId game = storage.EnsureGame("com.example.eventlog").id;
        EventLogWriter writer(storage);
        // Each sender sends fresh records, resends its previous batch's first
        // records (its answer was lost), repeats one record inside the batch,
        // and races every other sender with one record all of them send.
        constexpr int SENDERS = 16;
        constexpr int ROUNDS = 40;
        constexpr int FRESH = 10;
        constexpr int RESENT = 5;
        constexpr PlayerId SHARED_PLAYER = 999;
        std::atomic<int> wrong{0};
        std::atomic<int> sharedStored{0};
        std::vector<std::thread> senders;
        for (int s = 0; s < SENDERS; ++s) {
            senders.emplace_back([&, s] {
                for (int round = 0; round < ROUNDS; ++round) {
                    std::vector<EventRecord> batch;
                    for (int i = 0; i < FRESH; ++i)
                        batch.push_back(EventOf(game, s, "r" + std::to_string(round) + "-" + std::to_string(i)));
                    std::size_t expected = FRESH;
                    if (round > 0) {
                        for (int i = 0; i < RESENT; ++i)
                            batch.push_back(
                                EventOf(game, s, "r" + std::to_string(round - 1) + "-" + std::to_string(i)));
                    }
                    batch.push_back(batch.front());  // the same record twice in one batch
                    batch.push_back(EventOf(game, SHARED_PLAYER, "shared-" + std::to_string(round)));
                    std::size_t stored = writer.Submit(batch);
                    if (stored == expected + 1) {
                        ++sharedStored;
                    } else if (stored != expected) {
                        ++wrong;
                    }
                }
            });
        }
        for (auto& sender : senders) sender.join();
        writer.Stop();
        EXPECT_EQ(wrong.load(), 0);
        // Every shared record was new in exactly one batch.
        EXPECT_EQ(sharedStored.load(), ROUNDS);
        EXPECT_EQ(storage.CountEvents(game, "", false), SENDERS * ROUNDS * FRESH + ROUNDS);
    }
    std::filesystem::remove_all(folder);
}

TEST(EventLogWriterTest, TheStoreTellsWhichRecordsWereNew) {
    auto folder = std::filesystem::temp_directory_path() / TestSupport::GameServerProcess::UniqueGameId("events");
    std::filesystem::create_directories(folder);
    {
        SqliteStorage storage(folder / "db.sqlite");
        storage.Migrate();
        GameId game = storage.EnsureGame("com.example.events").id;
        ASSERT_EQ(storage.InsertEvents({EventOf(game, 1, "a")}), 1u);
        // Stored before, new, new again under another player, repeated in the call.
        auto added = storage.StoreEvents(
            {EventOf(game, 1, "a"), EventOf(game, 1, "b"), EventOf(game, 2, "a"), EventOf(game, 1, "b")});
        EXPECT_EQ(added, (std::vector<bool>{false, true, true, false}));
        EXPECT_TRUE(storage.StoreEvents({}).empty());
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace GameServer
