// Schema upgrades: a file left at every earlier version comes up to the
// latest with its data intact.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <mutex>
#include <thread>

#include "server/storage/SqliteStorage.h"
#include "tests/support/GameServerProcess.h"

namespace GameServer {
namespace {

// Gives each test a scratch folder of its own. GoogleTest builds a fresh fixture object per test,
// so the path is made anew each time, and TearDown removes the folder with every database file the
// test left in it.
class MigrationTest : public ::testing::Test {
protected:
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / TestSupport::GameServerProcess::UniqueGameId("migration");
    void SetUp() override { std::filesystem::create_directories(folder); }
    void TearDown() override { std::filesystem::remove_all(folder); }
};

// For each version below the latest, builds a file that stops at that version, fills it with what
// that version can hold, then upgrades it through a second storage object and reads the data back.
// Version 0 starts without data, so game and player stay 0 and the read-back checks are skipped
// for it.
TEST_F(MigrationTest, EveryEarlierVersionUpgradesWithItsDataIntact) {
    for (int from = 0; from < SqliteStorage::LatestSchemaVersion(); ++from) {
        SCOPED_TRACE("from version " + std::to_string(from));
        auto file = folder / ("v" + std::to_string(from) + ".sqlite");
        GameId game = 0;
        PlayerId player = 0;
        {
            // The inner scope closes this connection before the file is opened again, so what is
            // read later comes from disk and not from state kept by this object.
            SqliteStorage old(file);
            old.MigrateTo(from);
            EXPECT_EQ(old.GetMigrationStatus().currentVersion, from);
            if (from >= 1) {  // version 1 holds games, players, scores and config
                game = old.EnsureGame("com.example.game").id;
                old.EnsureBoard(Board{game, 7});
                player = old.CreatePlayer(game, NewPlayer{"Ann", "", "dev", "{}", "hash-1", 1}).id;
                // The key used here, board 7, lifetime and no class, is the one GetScores asks for
                // after the upgrade.
                old.WriteScore({ScoreListKey{game, 7, "lifetime", std::nullopt}},
                               ScoreWrite{player, std::nullopt, 42, "{\"a\":1}", ScoreWriteMode::KeepBest, 5});
                old.SetRemoteConfig(game, "k", "v");
            }
            // Login tokens have a table of their own from version 7.
            if (from >= 7) old.Bind(game, "google", "acc", player, "token-hash");
        }
        // For versions 2 to 6 the row is inserted with plain SQL, because Bind is used only from
        // version 7 on. The upgrade then has to carry the hash over from this old column.
        if (from >= 2 && from < 7) {
            // As the servers of those versions wrote it: the token in the binding's own row.
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
            std::string insert =
                "INSERT INTO bindings (game_id, provider, account_id, player_id, login_token_hash) "
                "VALUES (" +
                std::to_string(game) + ", 'google', 'acc', " + std::to_string(player) + ", 'token-hash')";
            // EXPECT rather than ASSERT, so a failed insert still reaches the sqlite3_close below.
            EXPECT_EQ(sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        SqliteStorage storage(file);
        storage.Migrate();
        auto status = storage.GetMigrationStatus();
        EXPECT_EQ(status.currentVersion, SqliteStorage::LatestSchemaVersion());
        // There is one applied entry per version, whether the step ran in the first MigrateTo or
        // in this Migrate. A file left at 3 keeps its three entries and gains the rest.
        EXPECT_EQ(status.applied.size(), static_cast<std::size_t>(status.latestVersion));
        if (from >= 1) {
            EXPECT_EQ(storage.FindGame("com.example.game")->id, game);
            EXPECT_EQ(storage.FindPlayerBySecret(game, "hash-1"), player);
            auto scores = storage.GetScores(ScoreListKey{game, 7, "lifetime", std::nullopt}, {player});
            ASSERT_EQ(scores.size(), 1u);
            EXPECT_EQ(scores[0].score, 42);
            EXPECT_EQ(scores[0].metadata, "{\"a\":1}");
            EXPECT_EQ(storage.GetRemoteConfig(game).at("k"), "v");
            EXPECT_EQ(storage.GetPlayer(game, player)->countryCode, "");
        }
        if (from >= 2) {
            EXPECT_EQ(storage.FindBinding(game, "google", "acc"), player);
            // For a start at 2 to 6 this passes only if the upgrade moved the hash out of the
            // binding's row to where CheckLoginToken looks.
            EXPECT_TRUE(storage.CheckLoginToken(game, player, "token-hash")) << "the device can still log out";
        }
        // Everything of the latest schema works on the upgraded file.
        GameId g = storage.EnsureGame("com.example.other").id;
        // The id p is used below as the base for friend ids, so the expected lists hold whatever
        // ids the upgraded file hands out.
        PlayerId p = storage.CreatePlayer(g, NewPlayer{"Bo", "", "d", "{}", "hash-2", 1}).id;
        auto countryVersion = storage.CountryVersion(g);
        EXPECT_TRUE(storage.SetPlayerCountry(g, p, "VN"));
        EXPECT_GT(storage.CountryVersion(g), countryVersion);  // running servers reload country lists
        countryVersion = storage.CountryVersion(g);
        EXPECT_TRUE(storage.SetPlayerCountry(g, p, "VN"));
        EXPECT_EQ(storage.CountryVersion(g), countryVersion);  // no change, no reload
        EXPECT_EQ(storage.CountryVersion(game), 0);            // another game's lists stay
        // The links go in out of order, and the limit of 3 must return the lowest ids in ascending
        // order. With p = 2, adding 106, 102, 105, 103, 104 gives 102, 103, 104. No players with
        // these ids were created; the link alone is enough.
        for (PlayerId friendId : {p + 104, p + 100, p + 103, p + 101, p + 102}) storage.AddFriendLink(g, p, friendId);
        EXPECT_EQ(storage.GetFriendsUpTo(g, p, 3), (std::vector<PlayerId>{p + 100, p + 101, p + 102}));
        EXPECT_EQ(storage.InsertEvents({EventRecord{g, p, "level", "h", "{}", true, 1}}), 1u);
        // The identical event is sent a second time and must count as 0 new rows, so a resent
        // batch does not double the history.
        EXPECT_EQ(storage.InsertEvents({EventRecord{g, p, "level", "h", "{}", true, 1}}), 0u);
        EXPECT_TRUE(storage.DeletePlayer(g, p));
        // Migrating again changes nothing.
        storage.Migrate();
        EXPECT_EQ(storage.GetMigrationStatus().applied.size(), status.applied.size());
    }
}

// Four threads, each with its own connection, race to migrate one file that does not exist yet.
// None may fail, and each step must be recorded once.
TEST_F(MigrationTest, ServersStartingTogetherMigrateOnce) {
    auto file = folder / "shared.sqlite";
    std::vector<std::thread> starters;
    std::mutex mutex;
    std::vector<std::string> failures;
    for (int i = 0; i < 4; ++i)
        starters.emplace_back([&] {
            // An exception leaving a thread function would end the whole test process, so it is
            // caught here and kept as text for the main thread.
            try {
                SqliteStorage storage(file);
                storage.Migrate();
            } catch (const std::exception& error) {
                std::lock_guard lock(mutex);
                failures.push_back(error.what());
            }
        });
    // All threads must end before failures is read without the lock, and before the locals they
    // captured by reference go out of scope.
    for (auto& starter : starters) starter.join();
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(failures.empty()) << failures.front();
    SqliteStorage storage(file);
    EXPECT_EQ(storage.GetMigrationStatus().applied.size(),
              static_cast<std::size_t>(SqliteStorage::LatestSchemaVersion()));
}

TEST_F(MigrationTest, ANewerSchemaIsRefused) {
    auto file = folder / "newer.sqlite";
    {
        SqliteStorage storage(file);
        storage.Migrate();
    }
    {
        // A later server's step.
        SqliteStorage storage(file);
        storage.ForEachEvent(std::nullopt, "", [](const EventRecord&) {});
    }
    // Records a version far above the latest directly in the migrations table, as a newer server
    // would leave it. The single quotes keep a path with spaces in one piece.
    std::string cmd = "sqlite3 '" + file.string() + "' \"INSERT INTO schema_migrations VALUES (99, 0)\" 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "sqlite3 shell not installed";
    SqliteStorage storage(file);
    // Only Migrate is expected to throw. Opening the file on the line before must still succeed,
    // or the test fails there.
    EXPECT_THROW(storage.Migrate(), StorageError);
}

}  // namespace
}  // namespace GameServer
