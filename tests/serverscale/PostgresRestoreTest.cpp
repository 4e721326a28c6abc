// A deletion survives a restore of a PostgreSQL backup taken before it:
// apply-deletions reads the journal kept beside the database and deletes the
// player again. Against a live server (GAMESERVER_TEST_STORAGE), in a
// database of the test's own, dumped and restored with pg_dump / pg_restore.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "server/privacy/PlayerErasure.h"
#include "server/storage/PostgresConnection.h"
#include "server/storage/PostgresStorage.h"
#include "tests/serverscale/AdminTimeouts.h"

namespace GameServer {
namespace {

// Gives each test a database and a temporary folder of its own, because a restore replaces whole
// tables and would wreck a shared database. GoogleTest runs TearDown even after a skip in SetUp,
// so the cleanup copes with nothing having been made.
class PostgresRestoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* url = std::getenv("GAMESERVER_TEST_STORAGE");
        if (url == nullptr || !std::string(url).starts_with("postgres"))
            GTEST_SKIP() << "GAMESERVER_TEST_STORAGE names no PostgreSQL database";
        if (std::system("pg_dump --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no pg_dump";
        baseUrl = url;
        // Only digits follow the stem, so the name needs no quoting in SQL. It is set before the
        // database is created, so TearDown also cleans up if that step throws.
        name = "gs_restore_" + std::to_string(std::random_device{}());
        PostgresConnection(baseUrl, ADMIN_TIMEOUTS).RunScript("CREATE DATABASE " + name);
        auto slash = baseUrl.rfind('/');
        // Everything after the last slash is replaced: ".../main" becomes ".../gs_restore_123".
        databaseUrl = baseUrl.substr(0, slash) + "/" + name;
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        // An empty name means SetUp skipped before creating anything. The drop goes through the
        // base database, as PostgreSQL refuses to drop the one a session is connected to, and
        // FORCE ends sessions still open in it.
        if (!name.empty())
            PostgresConnection(baseUrl, ADMIN_TIMEOUTS).RunScript("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
        std::filesystem::remove_all(folder);
    }
    // Gives back the shell's status, zero for success, and throws the output away. The shell
    // parses the command, which is why callers put quotes round URLs and paths.
    int Run(const std::string& command) const { return std::system((command + " >/dev/null 2>&1").c_str()); }

    std::string baseUrl, name, databaseUrl;
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("gs-restore-" + std::to_string(std::random_device{}()));
};

TEST_F(PostgresRestoreTest, ApplyDeletionsDeletesAgainWhatARestoreBroughtBack) {
    PostgresStorage storage(databaseUrl);
    storage.Migrate();
    const GameId game = storage.EnsureGame("com.example.restore").id;
    storage.EnsureBoard(Board{game, 7});
    const PlayerId ann = storage.CreatePlayer(game, NewPlayer{"Ann", "ad-1", "dev-ann", "{}", "hash-ann", 1}).id;
    const PlayerId bob = storage.CreatePlayer(game, NewPlayer{"Bob", "", "dev-bob", "{}", "hash-bob", 1}).id;
    // Both players get a score and an event, so the checks at the end can tell deleting Ann from
    // deleting too much.
    for (PlayerId p : {ann, bob}) {
        storage.WriteScore({ScoreListKey{game, 7, "lifetime", std::nullopt}},
                           ScoreWrite{p, std::nullopt, 10 + p, std::nullopt, ScoreWriteMode::KeepBest, 5});
        storage.StoreEvents({EventRecord{game, p, "level", "h" + std::to_string(p), "{}", true, 5}});
    }
    storage.Bind(game, "google", "acc-ann", ann, "token-hash");
    // The link has to vanish from Bob's list too when Ann is deleted.
    storage.AddFriendLink(game, ann, bob);

    const auto dump = folder / "before.dump";
    // The dump must come before the deletion, so that it still holds Ann. -Fc writes the custom
    // format that pg_restore reads.
    ASSERT_EQ(Run("pg_dump -Fc -d '" + databaseUrl + "' -f '" + dump.string() + "'"), 0);
    const auto journal = folder / "deletions.jsonl";
    // The journal is a file outside the database, so the restore below cannot roll it back.
    PlayerErasure erasure(storage, journal);
    EXPECT_GT(erasure.Delete(game, ann, 100), 0U);
    EXPECT_FALSE(storage.GetPlayerProfile(game, ann));

    // --clean drops the existing tables before recreating them, and --if-exists keeps a missing
    // one from being an error, which would spoil the zero status.
    ASSERT_EQ(Run("pg_restore --clean --if-exists -d '" + databaseUrl + "' '" + dump.string() + "'"), 0);
    // Without this the checks after ApplyRecorded could pass simply because Ann had never come
    // back.
    ASSERT_TRUE(storage.GetPlayerProfile(game, ann)) << "the restore brought ann back";
    EXPECT_TRUE(storage.ListDeletions().empty()) << "and the database's record of the deletion went";

    const auto applied = erasure.ApplyRecorded({journal});
    EXPECT_EQ(applied.deletions, 1U);
    // Counting the deletion is not enough: rows must really have gone this time.
    EXPECT_GT(applied.rowsRemoved, 0U);
    EXPECT_FALSE(storage.GetPlayerProfile(game, ann));
    EXPECT_FALSE(storage.FindPlayerBySecret(game, "hash-ann"));
    EXPECT_TRUE(storage.GetPlayerScores(game, ann).empty());
    EXPECT_TRUE(storage.GetPlayerBindings(game, ann).empty());
    EXPECT_EQ(storage.ForPlayerEvents(game, ann, 0, 10, [](const EventRecord&) {}), 0);
    EXPECT_TRUE(storage.GetFriends(game, bob).empty());
    // The list was empty after the restore, so this entry was written by ApplyRecorded.
    EXPECT_EQ(storage.ListDeletions().size(), 1U) << "the record is back in the database";
    // Bob is as he was.
    EXPECT_TRUE(storage.GetPlayerProfile(game, bob));
    EXPECT_EQ(storage.GetPlayerScores(game, bob).size(), 1U);
}

}  // namespace
}  // namespace GameServer
