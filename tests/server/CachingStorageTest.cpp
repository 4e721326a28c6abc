// The cache in front of storage never shows what a write replaced: writes made
// through it and writes made beside it (another connection: the admin tool).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "server/storage/CachingStorage.h"
#include "server/storage/SqliteStorage.h"
#include "tests/support/GameServerProcess.h"

namespace GameServer {
namespace {

// Holds two connections to one database file: `cached` owns the storage it wraps, and `beside`
// writes without the cache being told. A test warms `cached`, writes through either one, and reads
// back through `cached`.
class CachingStorageTest : public ::testing::Test {
protected:
    // The unique name keeps each test's database apart from those of other tests and other runs.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / TestSupport::GameServerProcess::UniqueGameId("cache");
    std::unique_ptr<CachingStorage> cached;
    std::unique_ptr<SqliteStorage> beside;  ///< another connection to the same file, as the admin tool has
    Game game;
    ScoreListKey list;

    void SetUp() override {
        std::filesystem::create_directories(folder);
        auto inner = std::make_unique<SqliteStorage>(folder / "db.sqlite");
        // The tables must exist before the wrapped storage is handed over and before the second
        // connection opens the same file.
        inner->Migrate();
        cached = std::make_unique<CachingStorage>(std::move(inner));
        beside = std::make_unique<SqliteStorage>(folder / "db.sqlite");
        game = cached->EnsureGame("com.example.cache");
        cached->EnsureBoard(Board{game.id, 1});
        list = ScoreListKey{game.id, 1, "lifetime", std::nullopt};
    }
    void TearDown() override {
        // Both connections are closed before the folder goes, because some platforms refuse to
        // delete a file that is still open.
        cached.reset();
        beside.reset();
        std::filesystem::remove_all(folder);
    }
    // Creates the player through the cache. The device id follows from the name, so callers that
    // reuse a name must pass a different secret hash to tell the players apart.
    PlayerId NewPlayer(const std::string& name, const std::string& secretHash) {
        // The type needs its namespace here, since inside the class the plain name means this
        // method.
        GameServer::NewPlayer fresh{name, "", "device-" + name, "{}", secretHash, 1};
        return cached->CreatePlayer(game.id, fresh).id;
    }
    // The caller supplies the time, so no test depends on the real clock.
    static ScoreWrite Set(PlayerId id, std::int64_t score, std::string metadata, std::int64_t now) {
        return ScoreWrite{id, std::nullopt, score, std::move(metadata), ScoreWriteMode::Set, now};
    }
    // Reads one player's row through the cache. An empty result stands for both a deleted player
    // and one without a score; more than one row for a single id is a failure.
    std::optional<ScoreWithPlayer> Shown(PlayerId id) {
        auto rows = cached->GetScoresWithPlayers(list, {id});
        if (rows.empty()) return std::nullopt;
        EXPECT_EQ(rows.size(), 1u);
        return rows.front();
    }
};

TEST_F(CachingStorageTest, AWriteThroughOrBesideTheCacheIsSeenAtOnce) {
    struct Case {
        const char* what;
        // Takes the base interface so that the same write can run on the caching storage and on
        // the plain one.
        std::function<void(Storage&, PlayerId)> write;
        std::function<void(const std::optional<ScoreWithPlayer>&)> check;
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
             // Names the same game, board and scope as `list`, so the write replaces the very row
             // that was read into the cache.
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
        for (bool throughCache : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (throughCache ? " through the cache" : " beside it"));
            // The counter runs across all cases: five cases in two ways give hash-0 to hash-9, so
            // no lookup can find the player of an earlier pass.
            std::string hash = "hash-" + std::to_string(n++);
            PlayerId id = NewPlayer("Ann", hash);
            cached->WriteScore({list}, Set(id, 5, R"({"m":1})", 10));
            ASSERT_EQ(cached->FindPlayerBySecret(game.id, hash), id);  // both caches warm
            ASSERT_TRUE(Shown(id));
            // A second read of the row just fetched, which the cache may now answer. It proves the
            // old name was on show before the write.
            ASSERT_EQ(Shown(id)->player.name, "Ann");
            // The casts give both branches one type; the two storages are different classes, and
            // the conditional would not compile without them.
            c.write(throughCache ? static_cast<Storage&>(*cached) : static_cast<Storage&>(*beside), id);
            c.check(Shown(id));
            if (std::string(c.what) == "deleted") {
                // A deletion has to reach the secret lookup as well as the rows, or the deleted
                // player could still be recognised.
                EXPECT_FALSE(cached->FindPlayerBySecret(game.id, hash));
            }
        }
    }
}

TEST_F(CachingStorageTest, SecretsNeverNameAnotherPlayer) {
    PlayerId ann = NewPlayer("Ann", "ann-1");
    PlayerId bob = NewPlayer("Bob", "bob-1");
    EXPECT_EQ(cached->FindPlayerBySecret(game.id, "ann-1"), ann);
    EXPECT_EQ(cached->FindPlayerBySecret(game.id, "bob-1"), bob);
    // Asks for the secret before it exists. If the cache remembered this miss, the lookup after
    // AddPlayerSecret would wrongly find nobody.
    EXPECT_FALSE(cached->FindPlayerBySecret(game.id, "ann-2"));
    // A log-in on another device adds a secret; the earlier one stays valid.
    cached->AddPlayerSecret(game.id, ann, "ann-2");
    EXPECT_EQ(cached->FindPlayerBySecret(game.id, "ann-2"), ann);
    EXPECT_EQ(cached->FindPlayerBySecret(game.id, "ann-1"), ann);
    // The same secret hash in another game is not this game's player.
    Game other = cached->EnsureGame("com.example.other");
    EXPECT_FALSE(cached->FindPlayerBySecret(other.id, "ann-1"));
    // The highest id deleted beside the cache may be handed out again: the
    // deleted player's secret must not open the new player.
    ASSERT_TRUE(beside->DeletePlayer(game.id, bob));
    PlayerId carl = NewPlayer("Carl", "carl-1");
    EXPECT_FALSE(cached->FindPlayerBySecret(game.id, "bob-1"));
    EXPECT_EQ(cached->FindPlayerBySecret(game.id, "carl-1"), carl);
    auto shown = cached->GetScoresWithPlayers(list, {ann, carl});
    for (const auto& row : shown) EXPECT_EQ(row.entry.playerId, row.player.id);
}

TEST_F(CachingStorageTest, AFullCacheStillAnswersEveryPlayer) {
    auto inner = std::make_unique<SqliteStorage>(folder / "db.sqlite");
    // The limits of 2 and 3 are both below the six players, so entries have to make room for one
    // another. This is a further connection to the same file, which reads what `cached` writes.
    CachingStorage small(std::move(inner), CachingStorage::Limits{2, 3, std::chrono::milliseconds(5000)});
    std::vector<PlayerId> ids;
    for (int i = 0; i < 6; ++i) {
        ids.push_back(NewPlayer("P" + std::to_string(i), "s" + std::to_string(i)));
        cached->WriteScore({list}, Set(ids.back(), i, "", 10 + i));
    }
    // The second round asks again for players whose entries the first round may have pushed out,
    // so they must be read anew and still be right.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 6; ++i) EXPECT_EQ(small.FindPlayerBySecret(game.id, "s" + std::to_string(i)), ids[i]);
        auto rows = small.GetScoresWithPlayers(list, ids);
        ASSERT_EQ(rows.size(), 6u);
        // Player i was given score i, so the score tells which name belongs to the row: score 4
        // must come with "P4". A mixed-up entry shows at once.
        for (const auto& row : rows) EXPECT_EQ(row.player.name, "P" + std::to_string(row.entry.score));
    }
}

TEST_F(CachingStorageTest, TheChangeStampMovesOnEveryCommitAndOnlyThen) {
    auto& storage = *cached;
    PlayerId id = NewPlayer("Ann", "ann");
    auto last = storage.ChangeStamp();
    ASSERT_TRUE(last);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Only reads happened since the stamp was taken, so it must be equal. A stamp that moved
        // without a commit would empty the cache for nothing.
        EXPECT_EQ(storage.ChangeStamp(), last);  // a steady stamp keeps the cache
        // Another connection (as another process would) and this one's own writer.
        if (round % 2 == 0) {
            // The round number makes every name new, so each rename is a real change; the scores
            // in the other branch differ in the same way.
            ASSERT_TRUE(beside->RenamePlayer(game.id, id, "B" + std::to_string(round)));
        } else {
            cached->WriteScore({list}, Set(id, round, "", round));
        }
        auto now = storage.ChangeStamp();
        ASSERT_TRUE(now);
        // Greater, not just different: a stamp that went back could match an older one and let
        // stale entries pass as current.
        EXPECT_GT(*now, *last);
        last = now;
    }
}

TEST_F(CachingStorageTest, SharedRowsComeInTheOrderAskedWithGapsForTheMissing) {
    PlayerId ann = NewPlayer("Ann", "a");
    PlayerId bob = NewPlayer("Bob", "b");
    PlayerId carl = NewPlayer("Carl", "c");  // no score
    cached->WriteScore({list}, Set(ann, 1, "", 1));
    cached->WriteScore({list}, Set(bob, 2, "", 2));
    ASSERT_TRUE(Shown(bob));  // one warm, the others read
    for (int round = 0; round < 2; ++round) {
        // The answer is matched to the request by position: carl has no score and 999999 is no
        // player, so slots 0 and 2 stay empty while bob and ann keep slots 1 and 3. The second
        // round repeats this once every id has been asked for, the missing ones included.
        auto rows = cached->GetShownScores(list, {carl, bob, 999999, ann});
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_FALSE(rows[0]);
        ASSERT_TRUE(rows[1]);
        EXPECT_EQ(rows[1]->player.name, "Bob");
        EXPECT_FALSE(rows[2]);
        ASSERT_TRUE(rows[3]);
        EXPECT_EQ(rows[3]->entry.playerId, ann);
        EXPECT_EQ(rows[3]->player.name, "Ann");
    }
}

}  // namespace
}  // namespace GameServer
