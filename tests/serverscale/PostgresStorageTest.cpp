// The PostgreSQL storage against a live server (GAMESERVER_TEST_STORAGE=
// postgresql://...; skipped without). Migration tests make databases of their own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "server/storage/PostgresConnection.h"
#include "server/storage/PostgresStorage.h"
#include "tests/serverscale/AdminTimeouts.h"

namespace GameServer {
namespace {

// A random suffix keeps runs that share one server, or one database, from meeting each other's
// rows and names.
std::string Unique(const std::string& stem) { return stem + std::to_string(std::random_device{}()); }

// Tests pick one of two set-ups. SharedStorage works in the configured database and keeps apart
// through a game of its own, whose rows stay behind; FreshDatabase makes an empty database for
// tests that change the schema, and TearDown drops it.
class PostgresStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* url = std::getenv("GAMESERVER_TEST_STORAGE");
        // The null test must come first, since building a std::string from a null pointer is
        // undefined.
        if (url == nullptr || !(std::string(url).starts_with("postgres"))) {
            GTEST_SKIP() << "GAMESERVER_TEST_STORAGE names no PostgreSQL database";
        }
        baseUrl = url;
    }

    // After a skip the list is empty and no connection is tried. Each drop goes through the base
    // database, because a session cannot drop the database it is in, and FORCE closes whatever
    // sessions remain.
    void TearDown() override {
        for (const std::string& name : createdDatabases) {
            PostgresConnection admin(baseUrl, ADMIN_TIMEOUTS);
            admin.RunScript("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
        }
    }

    /// A new empty database on the same server; its URL.
    std::string FreshDatabase() {
        std::string name = Unique("gs_test_");  // digits only after the stem: safe as an identifier
        PostgresConnection admin(baseUrl, ADMIN_TIMEOUTS);
        admin.RunScript("CREATE DATABASE " + name);
        // Recorded only once the database exists. The newest name is last, which
        // ANewerSchemaIsRefused relies on when it takes back().
        createdDatabases.push_back(name);
        std::string url = baseUrl;
        std::string query;
        // The query is cut off before the last slash is looked for, so a slash inside a parameter
        // is not mistaken for the one before the database name. ".../main?sslmode=disable" splits
        // into ".../main" and "?sslmode=disable", and comes back as
        // ".../gs_test_5?sslmode=disable".
        if (auto q = url.find('?'); q != std::string::npos) {
            query = url.substr(q);
            url.resize(q);
        }
        auto slash = url.rfind('/');
        return url.substr(0, slash) + "/" + name + query;
    }

    /// The shared test database, migrated, with a game of this test's own.
    std::unique_ptr<PostgresStorage> SharedStorage(Game& game) {
        auto storage = std::make_unique<PostgresStorage>(baseUrl);
        // Each test migrates, whichever runs first; on a database already up to date this has to
        // be harmless.
        storage->Migrate();
        // The new package id gives the test a game id of its own, so its counts and lists are not
        // disturbed by rows of other tests or earlier runs.
        game = storage->EnsureGame(Unique("test.pg."));
        return storage;
    }

    // Only the name is the caller's choice. Device id and secret hash are made unique, so players
    // of the same game never share them.
    static PlayerId AddPlayer(Storage& storage, GameId game, const std::string& name) {
        NewPlayer player;
        player.name = name;
        player.deviceId = Unique("device-");
        player.secretHash = Unique("hash-");
        player.createdAt = 1;
        return storage.CreatePlayer(game, player).id;
    }

    std::string baseUrl;
    std::vector<std::string> createdDatabases;
};

// Six storages race to migrate one empty database, as servers started together would. The schema
// must end up complete, with each version recorded once.
TEST_F(PostgresStorageTest, ServersStartingTogetherApplyEachStepOnce) {
    std::string url = FreshDatabase();
    std::vector<std::thread> servers;
    std::atomic<int> failures{0};
    for (int i = 0; i < 6; ++i) {
        servers.emplace_back([&] {
            // An exception that leaves a thread's function ends the whole process, so it is turned
            // into a test failure here.
            try {
                PostgresStorage storage(url, 2);
                storage.Migrate();
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
                ++failures;
            }
        });
    }
    for (auto& server : servers) server.join();
    EXPECT_EQ(failures.load(), 0);
    PostgresStorage storage(url);
    MigrationStatus status = storage.GetMigrationStatus();
    EXPECT_EQ(status.currentVersion, PostgresStorage::LatestSchemaVersion());
    ASSERT_EQ(status.applied.size(), static_cast<std::size_t>(PostgresStorage::LatestSchemaVersion()));
    // Versions start at 1, so index 0 must hold version 1. Together with the size check above,
    // this rules out a gap, a repeat or a wrong order.
    for (std::size_t i = 0; i < status.applied.size(); ++i) EXPECT_EQ(status.applied[i].first, static_cast<int>(i) + 1);
}

// Each round takes a fresh database to an older version, puts data in where that version can hold
// it, upgrades, then checks the old data and writes new rows.
TEST_F(PostgresStorageTest, UpgradesFromEveryEarlierVersionKeepData) {
    for (int from = 0; from < PostgresStorage::LatestSchemaVersion(); ++from) {
        SCOPED_TRACE("from version " + std::to_string(from));
        PostgresStorage storage(FreshDatabase());
        storage.MigrateTo(from);
        EXPECT_EQ(storage.GetMigrationStatus().currentVersion, from);
        std::optional<Game> game;
        // Version 0 is the empty database, with no table to hold a game. From version 1 on,
        // EnsureGame and SetRemoteConfig run against the old schema, so a change that makes either
        // need a newer column fails here.
        if (from >= 1) {
            game = storage.EnsureGame("com.example.old");
            storage.SetRemoteConfig(game->id, "k", "v");
        }
        storage.Migrate();
        EXPECT_EQ(storage.GetMigrationStatus().currentVersion, PostgresStorage::LatestSchemaVersion());
        // Starting from version 0 there was nothing to keep, so the game is made only now.
        if (!game) game = storage.EnsureGame("com.example.old");
        // The same id shows that the game's row was kept and not made anew.
        EXPECT_EQ(storage.FindGame("com.example.old")->id, game->id);
        if (from >= 1) {
            EXPECT_EQ(storage.GetRemoteConfig(game->id).at("k"), "v");
        }
        // A player, a country and an event written after the upgrade show that the upgraded schema
        // takes new data, whatever version it came from.
        PlayerId id = AddPlayer(storage, game->id, "after upgrade");
        EXPECT_TRUE(storage.SetPlayerCountry(game->id, id, "VN"));
        EXPECT_EQ(storage.GetPlayer(game->id, id)->countryCode, "VN");
        EXPECT_EQ(storage.InsertEvents({EventRecord{game->id, id, "level", "h", "{}", true, 1}}), 1u);
    }
}

TEST_F(PostgresStorageTest, ANewerSchemaIsRefused) {
    PostgresStorage storage(FreshDatabase());
    storage.Migrate();
    {
        // A plain connection to the database just made, used to write a row that the storage class
        // would not. The surrounding block closes it before Migrate runs again.
        PostgresConnection raw(baseUrl.substr(0, baseUrl.rfind('/')) + "/" + createdDatabases.back());
        // Recording the latest version plus one makes the database look as if a newer server had
        // migrated it.
        raw.Run("INSERT INTO schema_migrations (version, applied_at) VALUES ($1::int, 0)",
                PostgresParams().Add(PostgresStorage::LatestSchemaVersion() + 1));
    }
    EXPECT_THROW(storage.Migrate(), StorageError);
}

TEST_F(PostgresStorageTest, TextIsStoredExactlyAsSent) {
    Game game;
    auto storage = SharedStorage(game);
    // The names cover quotes that would end a literal, placeholder and escape characters,
    // multi-byte text, the empty string and a long value. Each goes through the insert and then,
    // with one more quote, through the rename.
    for (const std::string& name : {std::string("Robert'); DROP TABLE players;--"), std::string("$1 \\' \" %s"),
                                    std::string("Ngọc Ánh 🎮"), std::string(""), std::string(5000, 'x')}) {
        PlayerId id = AddPlayer(*storage, game.id, name);
        EXPECT_EQ(storage->GetPlayer(game.id, id)->name, name);
        EXPECT_TRUE(storage->RenamePlayer(game.id, id, name + "'"));
        EXPECT_EQ(storage->GetPlayer(game.id, id)->name, name + "'");
    }
    EXPECT_TRUE(storage->FindGame(game.packageId));  // the schema is intact
    // PostgreSQL text cannot hold NUL: refused, never cut short.
    EXPECT_THROW(AddPlayer(*storage, game.id, std::string("a\0b", 3)), StorageError);
}

TEST_F(PostgresStorageTest, ScoreWritesKeepTheBestOrSetAndClassesAreSeparate) {
    Game game;
    auto storage = SharedStorage(game);
    PlayerId id = AddPlayer(*storage, game.id, "p");
    // The two keys differ only in class, so a write that reached the wrong list would show up in
    // the other one.
    ScoreListKey plain{game.id, 1, "lifetime", std::nullopt};
    ScoreListKey classTwo{game.id, 1, "lifetime", 2};

    // The first four fields are the write; the last three are the row expected in storage after
    // it.
    struct Step {
        ScoreWriteMode mode;
        std::int64_t score;
        std::optional<std::string> metadata;
        std::int64_t now;
        std::int64_t storedScore, storedReachedAt;
        std::string storedMetadata;
    };
    // The steps build on one another, so their order matters. A refused write loses its metadata
    // as well: step 1 offers 90 with {"a":1} against a stored 100, and both the score and the
    // empty metadata stay.
    const std::vector<Step> steps{
        {ScoreWriteMode::KeepBest, 100, std::nullopt, 10, 100, 10, ""},
        {ScoreWriteMode::KeepBest, 90, R"({"a":1})", 20, 100, 10, ""},   // lower: nothing changes
        {ScoreWriteMode::KeepBest, 100, R"({"a":1})", 30, 100, 10, ""},  // equal: nothing changes
        {ScoreWriteMode::KeepBest, 150, R"({"a":2})", 40, 150, 40, R"({"a":2})"},
        {ScoreWriteMode::KeepBest, 160, std::nullopt, 50, 160, 50, R"({"a":2})"},  // no metadata: kept
        {ScoreWriteMode::Set, 160, R"({"b":1})", 60, 160, 50, R"({"b":1})"},       // same score: reach time kept
        {ScoreWriteMode::Set, 5, std::nullopt, 70, 5, 70, R"({"b":1})"},           // set may lower
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        // The answer holds the row as it stands after the write, not what was sent: step 1 sends
        // 90 and gets 100 back.
        auto stored =
            storage->WriteScore({plain}, ScoreWrite{id, std::nullopt, step.score, step.metadata, step.mode, step.now});
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].score, step.storedScore);
        EXPECT_EQ(stored[0].reachedAt, step.storedReachedAt);
        EXPECT_EQ(stored[0].metadata, step.storedMetadata);
        // Reading the list again checks that the returned row is also what the database holds.
        auto read = storage->GetScores(plain, {id});
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0].score, step.storedScore);
    }

    // A class is a list of its own; no class is one list, not one per write.
    storage->WriteScore({classTwo}, ScoreWrite{id, 2, 7, std::nullopt, ScoreWriteMode::KeepBest, 80});
    // The last step left this list at 5, so 6 is a new best. SQL normally treats NULLs as distinct
    // in a unique key, so a missing class needs care if this write is to find the old row and not
    // add a second.
    storage->WriteScore({plain}, ScoreWrite{id, std::nullopt, 6, std::nullopt, ScoreWriteMode::KeepBest, 90});
    EXPECT_EQ(storage->GetScores(classTwo, {id}).at(0).score, 7);
    EXPECT_EQ(storage->GetScores(plain, {id}).at(0).score, 6);
    std::set<std::optional<std::int32_t>> classes;
    for (const ScoreListKey& list : storage->ListScoreLists()) {
        // ListScoreLists covers every game in the shared database, so other tests' lists are
        // filtered out.
        if (list.gameId == game.id) classes.insert(list.clazz);
    }
    EXPECT_EQ(classes, (std::set<std::optional<std::int32_t>>{std::nullopt, 2}));

    ASSERT_TRUE(storage->SetPlayerCountry(game.id, id, "VN"));
    // The country was set on the player, after the scores were written, and still selects them.
    EXPECT_EQ(storage->GetCountryScores(plain, "VN").size(), 1u);
    EXPECT_TRUE(storage->GetCountryScores(plain, "FR").empty());

    // The fetch's window in one join: unknown ids are left out, the player comes along.
    auto rows = storage->GetScoresWithPlayers(plain, {id, id + 1000000});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].entry.score, 6);
    EXPECT_EQ(rows[0].player.id, id);
    EXPECT_EQ(rows[0].player.name, "p");
    EXPECT_EQ(rows[0].player.countryCode, "VN");
    // No ids means no rows, not the whole list.
    EXPECT_TRUE(storage->GetScoresWithPlayers(plain, {}).empty());
}

// Resending a batch must not count anything twice. InsertEvents reports how many records were new,
// while StoreEvents answers for each record in the order given.
TEST_F(PostgresStorageTest, EventRecordsAreStoredOncePerIdentity) {
    Game game;
    auto storage = SharedStorage(game);
    PlayerId a = AddPlayer(*storage, game.id, "a");
    PlayerId b = AddPlayer(*storage, game.id, "b");
    std::vector<EventRecord> batch;
    for (int i = 0; i < 2500; ++i) {  // more than one INSERT statement's worth
        batch.push_back(EventRecord{game.id, a, "level", "hash" + std::to_string(i),
                                    R"({"i":)" + std::to_string(i) + "}", i % 10 != 0, 100});
    }
    batch.push_back(batch.front());  // a duplicate inside the batch
    // The batch has 2,501 records, but the repeated first one is stored once.
    EXPECT_EQ(storage->InsertEvents(batch), 2500u);
    EXPECT_EQ(storage->InsertEvents(batch), 0u);  // the resend after a lost answer
    EXPECT_EQ(storage->InsertEvents({EventRecord{game.id, b, "ad", "hash0", "{}", true, 100}}), 1u);  // other player
    // An empty name counts events of all names: 2,500 "level" records and the one "ad".
    EXPECT_EQ(storage->CountEvents(game.id, "", false), 2501);
    EXPECT_EQ(storage->CountEvents(game.id, "level", false), 2500);
    // i % 10 is 0 for 250 of the 2,500 records, which are stored with the flag false. Passing true
    // leaves those out: 2,500 - 250 = 2,250.
    EXPECT_EQ(storage->CountEvents(game.id, "level", true), 2250);
    std::int64_t seen = 0;
    storage->ForEachEvent(game.id, "level", [&](const EventRecord& record) {
        // The counter doubles as the expected number in the body, so a skipped, repeated or
        // misplaced record fails at the point where it happens.
        EXPECT_EQ(record.body, R"({"i":)" + std::to_string(seen) + "}");  // in arrival order
        ++seen;
    });
    EXPECT_EQ(seen, 2500);
    // Per record, in order: stored before, new, repeated in the call, new under another player.
    auto fresh = [&](PlayerId player, const std::string& hash) {
        return EventRecord{game.id, player, "level", hash, "{}", true, 100};
    };
    // The two "new-1" records of player a differ only in position: the first counts as new, the
    // second does not.
    EXPECT_EQ(storage->StoreEvents({fresh(a, "hash1"), fresh(a, "new-1"), fresh(a, "new-1"), fresh(b, "new-1")}),
              (std::vector<bool>{false, true, false, true}));
}

TEST_F(PostgresStorageTest, DeletingAPlayerTakesAllTheirDataAndNothingElse) {
    Game game;
    auto storage = SharedStorage(game);
    PlayerId gone = AddPlayer(*storage, game.id, "gone");
    PlayerId kept = AddPlayer(*storage, game.id, "kept");
    ScoreListKey list{game.id, 1, "lifetime", std::nullopt};
    // Both players get the same kinds of data, with their id in each secret, account and token, so
    // every check on the deleted player has a counterpart on the kept one.
    for (PlayerId id : {gone, kept}) {
        storage->AddPlayerSecret(game.id, id, "secret-" + std::to_string(id));
        storage->WriteScore({list}, ScoreWrite{id, std::nullopt, 10, std::nullopt, ScoreWriteMode::KeepBest, 1});
        storage->Bind(game.id, "google", "acct-" + std::to_string(id), id, "token-" + std::to_string(id));
        storage->InsertEvents({EventRecord{game.id, id, "level", "h", "{}", true, 1}});
    }
    storage->AddFriendLink(game.id, gone, kept);
    // The link was added from gone to kept, yet it shows from kept's side: friendship works both
    // ways.
    EXPECT_EQ(storage->GetFriends(game.id, kept), std::vector<PlayerId>{gone});

    EXPECT_TRUE(storage->DeletePlayer(game.id, gone));
    // Deleting again reports false, as there is no player left to remove.
    EXPECT_FALSE(storage->DeletePlayer(game.id, gone));
    EXPECT_FALSE(storage->GetPlayer(game.id, gone));
    EXPECT_FALSE(storage->FindPlayerBySecret(game.id, "secret-" + std::to_string(gone)));
    EXPECT_TRUE(storage->GetScores(list, {gone}).empty());
    EXPECT_FALSE(storage->FindBinding(game.id, "google", "acct-" + std::to_string(gone)));
    EXPECT_TRUE(storage->GetFriends(game.id, kept).empty());
    // Each player had one event, so one must remain.
    EXPECT_EQ(storage->CountEvents(game.id, "", false), 1);

    EXPECT_EQ(storage->FindPlayerBySecret(game.id, "secret-" + std::to_string(kept)), kept);
    EXPECT_EQ(storage->GetScores(list, {kept}).size(), 1u);
    EXPECT_TRUE(storage->CheckLoginToken(game.id, kept, "token-" + std::to_string(kept)));
    storage->ClearLoginToken(game.id, kept, "token-" + std::to_string(kept));
    // The token that was accepted a moment ago must now be refused.
    EXPECT_FALSE(storage->CheckLoginToken(game.id, kept, "token-" + std::to_string(kept)));
    EXPECT_FALSE(storage->CheckLoginToken(game.id, kept, ""));  // a cleared token is no token
}

TEST_F(PostgresStorageTest, SecretsAndFriendsStayInsideTheirGame) {
    Game game;
    auto storage = SharedStorage(game);
    // Built from this test's unique package id, so the second game is unique as well.
    Game other = storage->EnsureGame(game.packageId + ".other");
    PlayerId mine = AddPlayer(*storage, game.id, "mine");
    PlayerId theirs = AddPlayer(*storage, other.id, "theirs");
    // The game and the player id are both given but do not belong together. The call must neither
    // throw nor leave a secret behind, which the lookup below checks.
    storage->AddPlayerSecret(game.id, theirs, "cross");  // a player of another game: ignored
    EXPECT_FALSE(storage->FindPlayerBySecret(game.id, "cross"));
    storage->AddFriendLink(game.id, mine, theirs);
    EXPECT_TRUE(storage->GetFriends(game.id, mine).empty());
    EXPECT_FALSE(storage->GetPlayer(game.id, theirs));
    // A mixed list of ids gives back the players of the asked game and quietly leaves out the
    // others.
    EXPECT_TRUE(storage->GetPlayers(game.id, {mine, theirs}).contains(mine));
    EXPECT_FALSE(storage->GetPlayers(game.id, {mine, theirs}).contains(theirs));
}

// The score is worked out from the player id, so the reader can check each row without a second
// list. With 12,000 players on 777 scores, about 15 share each one, and paging must neither skip
// nor repeat rows among such ties.
TEST_F(PostgresStorageTest, AWholeListStreamsAcrossPages) {
    Game game;
    auto storage = SharedStorage(game);
    ScoreListKey list{game.id, 3, "lifetime", std::nullopt};
    {
        // Bulk rows straight in SQL: 12,000 players with one score each.
        PostgresConnection raw(baseUrl);
        // A single statement adds the players and feeds their new ids straight into the scores,
        // which is far quicker than 12,000 calls through the storage class.
        raw.Run(
            "WITH p AS (INSERT INTO players (game_id, name, device_id, created_at) "
            "SELECT $1::bigint, 'bulk' || g, 'd' || g, 0 FROM generate_series(1, 12000) g RETURNING id) "
            "INSERT INTO scores (game_id, board, bucket, class, player_id, score, reached_at) "
            "SELECT $1::bigint, 3, 'lifetime', NULL, id, id % 777, id FROM p",
            PostgresParams().Add(game.id));
    }
    std::set<PlayerId> seen;
    storage->ForEachScore(list, [&](const ScoreEntry& entry) {
        // insert() reports false for a player already seen, which catches repeats; the final count
        // catches rows that were skipped.
        EXPECT_TRUE(seen.insert(entry.playerId).second);
        EXPECT_EQ(entry.score, entry.playerId % 777);
    });
    EXPECT_EQ(seen.size(), 12000u);
}

/// Polls `storage`'s stamp until `done` says so, for up to five seconds.
template <typename Done>
std::optional<std::uint64_t> StampWhen(PostgresStorage& storage, Done done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::optional<std::uint64_t> stamp;
    while (std::chrono::steady_clock::now() < until) {
        stamp = storage.ChangeStamp();
        // The condition gets the optional itself, so it must deal with an empty stamp before
        // looking at the number.
        if (done(stamp)) return stamp;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // On a time-out the last stamp read is returned, even though it did not satisfy the condition.
    // Callers must therefore check the value as well, not just that there is one.
    return stamp;
}

TEST_F(PostgresStorageTest, EveryServerHearsEveryChangeOfWhatItKeeps) {
    Game game;
    auto storage = SharedStorage(game);
    PostgresStorage otherServer(baseUrl);
    PlayerId ann = AddPlayer(*storage, game.id, "Ann");
    // An empty stamp means that the storage is not hearing changes yet.
    auto listening = [](const auto& stamp) { return stamp.has_value(); };
    auto last = StampWhen(*storage, listening);
    ASSERT_TRUE(last) << "the change listener never connected";
    // Both storages must be listening before the first write: PostgreSQL does not deliver a
    // notification to a session that starts listening later.
    ASSERT_TRUE(StampWhen(otherServer, listening));
    // The write takes the storage as a parameter, so the same change can be made through either
    // server.
    struct Change {
        const char* what;
        std::function<void(Storage&)> write;
    };
    ScoreListKey list{game.id, 1, "lifetime", std::nullopt};
    const std::vector<Change> changes = {
        {"rename", [&](Storage& s) { s.RenamePlayer(game.id, ann, "Anna"); }},
        {"score",
         [&](Storage& s) {
             s.WriteScore({list}, {ann, std::nullopt, 5, std::nullopt, ScoreWriteMode::Set, 1});
         }},
        {"board",
         [&](Storage& s) {
             s.SetBoard(Board{game.id, 1, 3600, 0});
         }},
        {"secret", [&](Storage& s) { s.AddPlayerSecret(game.id, ann, Unique("hash-")); }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.what);
        // This server's own change moves its stamp before the write returns.
        change.write(*storage);
        // Read once, without polling: a server must see its own write straight away, or it could
        // go on answering from what it kept before.
        auto own = storage->ChangeStamp();
        ASSERT_TRUE(own);
        EXPECT_GT(*own, *last);
        // Moving the mark forward after each write makes every change advance the stamp by itself,
        // not lean on an earlier one.
        last = own;
        // Another server's change is heard.
        change.write(otherServer);
        // News from another server arrives through the database some time after the write, so this
        // one polls. Apart from the random secret, the second write repeats the first one's
        // values, and the stamp is still expected to move.
        auto heard = StampWhen(*storage, [&](const auto& stamp) { return stamp && *stamp > *last; });
        ASSERT_TRUE(heard);
        EXPECT_GT(*heard, *last);
        last = heard;
    }
}

}  // namespace
}  // namespace GameServer
