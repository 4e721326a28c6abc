// The leaderboards' cache never shows what a write replaced: writes made by
// this server and writes made beside it (another connection: the admin tool).
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include "server/api/LeaderboardApi.h"
#include "server/leaderboard/LeaderboardCache.h"
#include "server/storage/PlayerSecretCache.h"
#include "server/storage/SqliteStorage.h"
#include "tests/support/GameServerProcess.h"

namespace GameServer {
namespace {

// Drives the leaderboard cache and the secret cache through one SQLite connection while a second
// connection to the same file writes beside them. SetUp builds the storages, then one RequestStamp
// over the first, then both caches on that stamp. The tests fill the caches, write through either
// connection and read again. A read has to notice a commit through the storage's change stamp,
// except inside a RequestStamp::Scope, where the stamp stays as first read. The last test fetches
// and writes at the same time on several threads.
class LeaderboardCacheTest : public ::testing::Test {
protected:
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / TestSupport::GameServerProcess::UniqueGameId("cache");
    std::unique_ptr<SqliteStorage> storage;  ///< the connection the caches read through, as the server's
    std::unique_ptr<SqliteStorage> beside;   ///< another connection to the same file, as the admin tool has
    std::unique_ptr<RequestStamp> stamp;
    std::unique_ptr<LeaderboardCache> cache;
    std::unique_ptr<PlayerSecretCache> secrets;
    Game game;
    ScoreListKey list;

    void SetUp() override {
        std::filesystem::create_directories(folder);
        storage = std::make_unique<SqliteStorage>(folder / "db.sqlite");
        // The schema is in place before the second connection opens the file.
        storage->Migrate();
        beside = std::make_unique<SqliteStorage>(folder / "db.sqlite");
        stamp = std::make_unique<RequestStamp>(*storage);
        cache = std::make_unique<LeaderboardCache>(*storage, *storage, *stamp);
        secrets = std::make_unique<PlayerSecretCache>(*storage, *stamp);
        game = storage->EnsureGame("com.example.cache");
        storage->EnsureBoard(Board{game.id, 1});
        list = ScoreListKey{game.id, 1, "lifetime", std::nullopt};
    }
    void TearDown() override {
        // Teardown runs against the order of building: caches, then the stamp they were given,
        // then the connections, and the folder once nothing holds the file open.
        secrets.reset();
        cache.reset();
        stamp.reset();
        storage.reset();
        beside.reset();
        std::filesystem::remove_all(folder);
    }
    PlayerId NewPlayer(const std::string& name, const std::string& secretHash) {
        // Qualified because the fixture's own NewPlayer method hides the struct of that name here.
        GameServer::NewPlayer fresh{name, "", "device-" + name, "{}", secretHash, 1};
        return storage->CreatePlayer(game.id, fresh).id;
    }
    static ScoreWrite Set(PlayerId id, std::int64_t score, std::string metadata, std::int64_t now) {
        return ScoreWrite{id, std::nullopt, score, std::move(metadata), ScoreWriteMode::Set, now};
    }
    // One id asked gives one slot, which is null when the player has no row. The size check is an
    // EXPECT because ASSERT cannot be used in a function that returns a value, so the empty case
    // is handled before front().
    SharedShownRow Shown(PlayerId id) {
        auto rows = cache->ShownRows(list, {id});
        EXPECT_EQ(rows.size(), 1u);
        return rows.empty() ? nullptr : rows.front();
    }
};

// Five kinds of write each run through both connections, with a new player each time. An ASSERT
// that fails inside a check leaves that lambda alone, before the null row is used, and the loop
// goes on.
TEST_F(LeaderboardCacheTest, AWriteByThisServerOrBesideItIsSeenAtOnce) {
    struct Case {
        const char* what;
        std::function<void(Storage&, PlayerId)> write;
        std::function<void(const SharedShownRow&)> check;
    };
    const std::vector<Case> cases = {
        {"renamed", [](Storage& s, PlayerId id) { s.RenamePlayer(1, id, "Renamed"); },
         [](const auto& row) {
             ASSERT_TRUE(row);
             EXPECT_EQ(row->player.name, "Renamed");
         }},
        {"new country", [](Storage& s, PlayerId id) { s.SetPlayerCountry(1, id, "VN"); },
         [](const auto& row) {
             ASSERT_TRUE(row);
             EXPECT_EQ(row->player.countryCode, "VN");
         }},
        {"new avatar", [](Storage& s, PlayerId id) { s.SetPlayerAvatar(1, id, "https://a/b.png"); },
         [](const auto& row) {
             ASSERT_TRUE(row);
             EXPECT_EQ(row->player.avatarUrl, "https://a/b.png");
         }},
        {"new score and metadata",
         [](Storage& s, PlayerId id) {
             // The lambda captures nothing, so the list is spelled out with literal ids instead of
             // taken from the fixture; Set can be called because it is static.
             s.WriteScore({ScoreListKey{1, 1, "lifetime", {}}}, Set(id, 99, R"({"m":2})", 20));
         },
         [](const auto& row) {
             ASSERT_TRUE(row);
             EXPECT_EQ(row->entry.score, 99);
             EXPECT_EQ(row->entry.metadata, R"({"m":2})");
         }},
        {"deleted", [](Storage& s, PlayerId id) { s.DeletePlayer(1, id); }, [](const auto& row) { EXPECT_FALSE(row); }},
    };
    ASSERT_EQ(game.id, 1);  // the cases name the game by its id
    int n = 0;
    for (const auto& c : cases) {
        for (bool byThisServer : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (byThisServer ? " by this server" : " beside it"));
            // A fresh hash per run ties the secret lookup to this run's player, though all of them
            // are named Ann.
            std::string hash = "hash-" + std::to_string(n++);
            PlayerId id = NewPlayer("Ann", hash);
            storage->WriteScore({list}, Set(id, 5, R"({"m":1})", 10));
            // These reads load the values the write is about to replace. Without them the check
            // could pass on a first read from storage and show nothing about stale rows.
            ASSERT_EQ(secrets->FindPlayerBySecret(game.id, hash), id);  // both caches warm
            ASSERT_TRUE(Shown(id));
            ASSERT_EQ(Shown(id)->player.name, "Ann");
            c.write(byThisServer ? *storage : *beside, id);
            c.check(Shown(id));
            if (std::string(c.what) == "deleted") {
                EXPECT_FALSE(secrets->FindPlayerBySecret(game.id, hash));
            }
        }
    }
}

TEST_F(LeaderboardCacheTest, BoardsFollowTheSameRule) {
    ASSERT_EQ(cache->FindBoard(game.id, 1)->periodSeconds, 7 * 24 * 3600);
    // Asked before board 2 exists, so a remembered miss would show up in the second lookup below.
    EXPECT_FALSE(cache->FindBoard(game.id, 2));
    // The operator changes a board and adds one beside the server.
    beside->SetBoard(Board{game.id, 1, 3600, 0});
    beside->EnsureBoard(Board{game.id, 2});
    EXPECT_EQ(cache->FindBoard(game.id, 1)->periodSeconds, 3600);
    EXPECT_TRUE(cache->FindBoard(game.id, 2));
    // Within one request the stamp is read once: what it read stays as it was.
    RequestStamp::Scope scope;
    // This first lookup inside the scope fixes the stamp, so the 60 written next stays unseen and
    // 3600 is still the answer.
    ASSERT_EQ(cache->FindBoard(game.id, 1)->periodSeconds, 3600);
    beside->SetBoard(Board{game.id, 1, 60, 0});
    EXPECT_EQ(cache->FindBoard(game.id, 1)->periodSeconds, 3600);
}

TEST_F(LeaderboardCacheTest, AFullCacheStillAnswersEveryPlayer) {
    // Six players against limits of 3 rows and 2 secrets: neither cache can hold them all, and the
    // second round starts with both already full.
    LeaderboardCache smallRows(*storage, *storage, *stamp,
                               LeaderboardCache::Limits{3, std::chrono::milliseconds(5000)});
    PlayerSecretCache smallSecrets(*storage, *stamp, PlayerSecretCache::Limits{2, std::chrono::milliseconds(5000)});
    std::vector<PlayerId> ids;
    for (int i = 0; i < 6; ++i) {
        ids.push_back(NewPlayer("P" + std::to_string(i), "s" + std::to_string(i)));
        // The score equals the number in the name, so the name check below proves that score and
        // player belong together: ids[4] must come back with score 4 and name P4.
        storage->WriteScore({list}, Set(ids.back(), i, "", 10 + i));
    }
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(smallSecrets.FindPlayerBySecret(game.id, "s" + std::to_string(i)), ids[i]);
        auto rows = smallRows.ShownRows(list, ids);
        ASSERT_EQ(rows.size(), 6u);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            ASSERT_TRUE(rows[i]);
            EXPECT_EQ(rows[i]->entry.playerId, ids[i]);
            EXPECT_EQ(rows[i]->player.name, "P" + std::to_string(rows[i]->entry.score));
        }
    }
}

TEST_F(LeaderboardCacheTest, TheChangeStampMovesOnEveryCommitAndOnlyThen) {
    PlayerId id = NewPlayer("Ann", "ann");
    auto last = storage->ChangeStamp();
    ASSERT_TRUE(last);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_EQ(storage->ChangeStamp(), last);  // a steady stamp keeps the cache
        // Another connection (as another process would) and this one's own writer.
        if (round % 2 == 0) {
            // The name differs each time (B0, B2, B4), so each rename really changes the row.
            ASSERT_TRUE(beside->RenamePlayer(game.id, id, "B" + std::to_string(round)));
        } else {
            storage->WriteScore({list}, Set(id, round, "", round));
        }
        auto now = storage->ChangeStamp();
        ASSERT_TRUE(now);
        EXPECT_GT(*now, *last);
        last = now;
    }
}

TEST_F(LeaderboardCacheTest, SharedRowsComeInTheOrderAskedWithGapsForTheMissing) {
    PlayerId ann = NewPlayer("Ann", "a");
    PlayerId bob = NewPlayer("Bob", "b");
    PlayerId carl = NewPlayer("Carl", "c");  // no score
    storage->WriteScore({list}, Set(ann, 1, "", 1));
    storage->WriteScore({list}, Set(bob, 2, "", 2));
    ASSERT_TRUE(Shown(bob));  // one warm, the others read
    SharedShownRow firstBob;
    for (int round = 0; round < 2; ++round) {
        // Slots follow the ids asked: Carl exists but has no score and 999999 was never created,
        // so slots 0 and 2 are null while Bob and Ann keep slots 1 and 3.
        auto rows = cache->ShownRows(list, {carl, bob, 999999, ann});
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_FALSE(rows[0]);
        ASSERT_TRUE(rows[1]);
        EXPECT_EQ(rows[1]->player.name, "Bob");
        EXPECT_FALSE(rows[2]);
        ASSERT_TRUE(rows[3]);
        EXPECT_EQ(rows[3]->entry.playerId, ann);
        EXPECT_EQ(rows[3]->player.name, "Ann");
        // A kept row is handed out again, not read again.
        if (round == 0) firstBob = rows[1];
        EXPECT_EQ(rows[1], firstBob);
    }
}

TEST_F(LeaderboardCacheTest, FetchesBesideWritesShowWholeRowsOnly) {
    // Fetch threads share kept rows and write each row's text once, while a
    // writer keeps raising the scores: every row handed out is one that was
    // stored, and its text is its own.
    std::vector<PlayerId> ids;
    for (int i = 0; i < 8; ++i) {
        ids.push_back(NewPlayer("P" + std::to_string(i), "h" + std::to_string(i)));
        storage->WriteScore({list}, Set(ids.back(), 0, "", 1));
    }
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    // The highest score already stored for all eight players. It is raised after the inner write
    // loop, so while the writer is at 42 it says 41: rows with 41 or 42 pass, and a 40 counts as
    // wrong.
    std::atomic<std::int64_t> written{0};
    std::vector<std::thread> fetchers;
    for (int t = 0; t < 4; ++t) {
        fetchers.emplace_back([&] {
            while (!stop.load()) {
                // Read before the fetch. Read afterwards, it could already be ahead of rows that
                // were current when they were handed out.
                std::int64_t before = written.load();
                for (const auto& row : cache->ShownRows(list, ids)) {
                    if (!row) {
                        ++wrong;
                        continue;
                    }
                    std::string text;
                    LeaderboardApi::AppendRow(text, *row, 1);
                    // The item's keys are in alphabetical order, which puts score last: a row with
                    // score 17 must end in "score":17} or its text belongs to another row.
                    std::string score = "\"score\":" + std::to_string(row->entry.score) + "}";
                    if (!text.ends_with(score) || row->entry.score < before) ++wrong;
                }
            }
        });
    }
    for (std::int64_t score = 1; score <= 200; ++score) {
        for (PlayerId id : ids) storage->WriteScore({list}, Set(id, score, "", score + 1));
        written = score;
    }
    // The fetchers loop until this is set, so the joins would never return without it.
    stop = true;
    for (auto& fetcher : fetchers) fetcher.join();
    EXPECT_EQ(wrong.load(), 0);
    for (const auto& row : cache->ShownRows(list, ids)) EXPECT_EQ(row->entry.score, 200);
}

}  // namespace
}  // namespace GameServer
