// The synthetic fixture: the same seed gives the same data on every storage,
// every record passes the server's own checks and hashes as the server
// hashes it, the players' progress and returns look like a casual game's,
// and nothing refers to a player who does not exist.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "server/api/EventLogApi.h"
#include "server/console/seed/SyntheticSeed.h"
#include "server/storage/StorageFactory.h"
#include "tests/support/GameServerProcess.h"

namespace GameServer {
namespace {

// The value falls exactly on a UTC midnight, day 20788 since the epoch, so START / 86400 leaves no
// remainder. The returns test relies on that when it compares day numbers with the end of the
// window.
constexpr std::int64_t START = 1796083200;  // 2026-12-01 00:00 UTC
constexpr int DAYS = 30;

// What one seeded game holds, by content (player ids aside: the database hands those out).
struct SeedFixture {
    std::int64_t players = 0;
    // A multiset, because the hash leaves the player id out: two players can send records with
    // equal hashes, and a plain set would merge them and fall short of the summary's count.
    std::multiset<std::string> recordHashes;
    // No player id is kept here either, so two games can be compared. Equal scores of two players
    // in one bucket stay two entries.
    std::multiset<std::tuple<std::int32_t, std::string, std::int64_t>> scores;  // board, bucket, score
    std::int64_t bindings = 0;
    // What the seeder itself reported, to be held against the rows that are really in the tables.
    SyntheticSeedSummary summary;
};

// Each test gets its own folder for SQLite files and runs the same two steps: Seed writes a game,
// Read collects what the database then holds. Both are static and pass the seeder's report through
// lastSummary, so a Read belongs directly after the Seed it describes.
class SyntheticSeedTest : public ::testing::Test {
protected:
    // Named while the fixture object is built, which gtest does once per test and before SetUp, so
    // the path is ready when SetUp creates the folder.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / TestSupport::GameServerProcess::UniqueGameId("seed");
    void SetUp() override { std::filesystem::create_directories(folder); }
    void TearDown() override { std::filesystem::remove_all(folder); }
    // SQLite always comes first. A second storage joins only if the environment variable is set
    // and not empty, so a run without it still tests one storage.
    std::vector<std::string> Urls() const {
        std::vector<std::string> urls = {"sqlite:" + (folder / "seed.sqlite").string()};
        if (const char* shared = std::getenv("GAMESERVER_TEST_STORAGE"); shared && *shared) urls.emplace_back(shared);
        return urls;
    }

    // Without `into` the players go to a game registered under a newly made id, which keeps runs
    // apart even on a shared database. With it they are added to a game that already holds data.
    static Game Seed(Storage& storage, std::int64_t players, std::uint64_t seed, std::optional<Game> into = {}) {
        const Game game = into ? *into : storage.EnsureGame(TestSupport::GameServerProcess::UniqueGameId("seed"));
        SyntheticSeedOptions options;
        options.players = players;
        options.days = DAYS;
        options.seed = seed;
        options.startSeconds = START;
        // Overwrites the report of the run before. A caller that needs the earlier one must have
        // called Read already.
        lastSummary = SyntheticSeed::Run(storage, game, options);
        return game;
    }

    // Every query is limited to the one game, since the storage may hold games of earlier seeds.
    // The summary is not looked up by game: it is simply that of the latest Seed.
    static SeedFixture Read(Storage& storage, GameId game) {
        SeedFixture fixture;
        fixture.summary = lastSummary;
        fixture.players = storage.Query("SELECT count(*) FROM players WHERE game_id = ?", {game}).Int(0, 0);
        auto records = storage.Query("SELECT content_hash FROM event_records WHERE game_id = ?", {game});
        for (std::size_t i = 0; i < records.rows.size(); ++i) fixture.recordHashes.insert(records.Text(i, 0));
        auto scores = storage.Query("SELECT board, bucket, score FROM scores WHERE game_id = ?", {game});
        for (std::size_t i = 0; i < scores.rows.size(); ++i)
            fixture.scores.emplace(static_cast<std::int32_t>(scores.Int(i, 0)), scores.Text(i, 1), scores.Int(i, 2));
        fixture.bindings = storage.Query("SELECT count(*) FROM bindings WHERE game_id = ?", {game}).Int(0, 0);
        return fixture;
    }

    static inline SyntheticSeedSummary lastSummary;
};

// Four seedings per storage: two new games with seed 11, one with seed 12, and then seed 11 once
// more into the first game. Contents are compared as multisets, so neither row order nor player
// ids matter.
TEST_F(SyntheticSeedTest, TheSameSeedGivesTheSameDataOnEveryStorageAndAnotherSeedDoesNot) {
    std::optional<SeedFixture> first;
    for (const std::string& url : Urls()) {
        SCOPED_TRACE(url.substr(0, url.find(':')));
        auto storage = OpenStorage(url, folder);
        storage->Migrate();
        const Game seeded = Seed(*storage, 250, 11);
        // Read before the next Seed runs, or `a` would carry that run's summary. In the nested
        // calls below the order is given by the language: the Seed in the argument finishes before
        // Read's body starts.
        const SeedFixture a = Read(*storage, seeded.id);
        const SeedFixture b = Read(*storage, Seed(*storage, 250, 11).id);
        const SeedFixture other = Read(*storage, Seed(*storage, 250, 12).id);

        EXPECT_EQ(a.players, 250);
        // The reported totals must equal the rows found, so a record that was counted but not
        // stored, or stored twice, shows up here.
        EXPECT_EQ(a.summary.levelRecords + a.summary.adRecords, static_cast<std::int64_t>(a.recordHashes.size()));
        EXPECT_EQ(a.summary.scores, static_cast<std::int64_t>(a.scores.size()));
        EXPECT_EQ(a.summary.bindings, a.bindings);
        // 2500 is ten records for each of the 250 players, a floor that keeps the comparisons
        // below from passing on nearly empty data.
        EXPECT_GT(a.recordHashes.size(), 2500u);
        EXPECT_FALSE(a.scores.empty());
        EXPECT_GT(a.bindings, 0);
        EXPECT_TRUE(a.recordHashes == b.recordHashes);
        EXPECT_TRUE(a.scores == b.scores);
        EXPECT_EQ(a.bindings, b.bindings);
        EXPECT_FALSE(a.recordHashes == other.recordHashes);
        // Seeding a game again adds as many players again, no secret or account twice.
        const SeedFixture twice = Read(*storage, Seed(*storage, 250, 11, seeded).id);
        // 250 players from the first run and 250 from the second. Bindings and records must double
        // as well: a row dropped as a duplicate of the first run would leave a total short.
        EXPECT_EQ(twice.players, 500);
        EXPECT_EQ(twice.bindings, 2 * a.bindings);
        EXPECT_EQ(twice.recordHashes.size(), 2 * a.recordHashes.size());
        // The content hash leaves the player id out, so two storages agree too.
        if (first) {
            // `first` was filled by the SQLite pass, so this compares a later storage with SQLite.
            // With a single URL the branch is not reached.
            EXPECT_TRUE(first->recordHashes == a.recordHashes);
            EXPECT_TRUE(first->scores == a.scores);
        } else {
            first = a;
        }
    }
}

// Reads back every stored record of one game and puts it through the server's own functions.
// Conditions on a single record are asserted inside the loop, while counts and sets are gathered
// there and judged after it, since they only mean something over the whole game.
TEST_F(SyntheticSeedTest, RecordsAreTheGamesOwnAndRefuseNoCheckOfTheServer) {
    for (const std::string& url : Urls()) {
        SCOPED_TRACE(url.substr(0, url.find(':')));
        auto storage = OpenStorage(url, folder);
        storage->Migrate();
        constexpr std::int64_t PLAYERS = 600;
        const GameId game = Seed(*storage, PLAYERS, 3).id;

        const auto players = storage->Query("SELECT id, created_at FROM players WHERE game_id = ?", {game});
        // Player id to creation time, used both to find records without a player and to check that
        // none was received before its player existed.
        std::map<std::int64_t, std::int64_t> createdAt;
        for (std::size_t i = 0; i < players.rows.size(); ++i) createdAt[players.Int(i, 0)] = players.Int(i, 1);
        for (const auto& [id, at] : createdAt) {
            EXPECT_GE(at, START);
            // The window is half open: a player created exactly at START + 30 * 86400 would
            // already be outside.
            EXPECT_LT(at, START + DAYS * 86400);
        }

        const auto rows = storage->Query(
            "SELECT player_id, channel, content_hash, body, valid, received_at FROM event_records WHERE game_id = ?",
            {game});
        ASSERT_FALSE(rows.rows.empty());
        std::map<std::string, std::set<std::string>> statesByFormat;
        std::set<std::string> placements, chapters, results;
        std::int64_t hintsGiven = 0, skips = 0, orphans = 0, invalid = 0, legacy = 0;
        for (std::size_t i = 0; i < rows.rows.size(); ++i) {
            const std::int64_t player = rows.Int(i, 0);
            const std::string channel = rows.Text(i, 1);
            const auto body = nlohmann::json::parse(rows.Text(i, 3));
            // This lookup has to come before createdAt[player] below, which inserts an unknown id
            // with time 0 and would hide the orphan.
            if (!createdAt.contains(player)) ++orphans;
            // Checks the stored flag and the body itself, so a row merely marked valid does not
            // pass.
            if (rows.Int(i, 4) != 1 || !EventLogApi::IsWellFormed(channel, body)) ++invalid;
            // Stored exactly as an upload of this record would be.
            ASSERT_EQ(rows.Text(i, 2), EventLogApi::ContentHash(channel, body));
            // Parsing and dumping again must give the same text, so the body has to be stored in
            // the library's compact form with its key order. Extra spaces or reordered keys would
            // fail even though the JSON means the same.
            ASSERT_EQ(rows.Text(i, 3), body.dump());
            ASSERT_EQ(body["userId"], player);
            ASSERT_GE(body["sessionId"].get<int>(), 1);
            // Sent after it happened, from the player's own sessions.
            ASSERT_GE(rows.Int(i, 5), createdAt[player]);
            // The oldest app version sends none of the extra members.
            const bool extras = body["appVersion"] != "1.4.2";
            legacy += !extras;
            if (channel == "ad") {
                statesByFormat[body["adType"]].insert(body["state"].get<std::string>());
                // Revenue must be positive in exactly these two states and not in any other, so
                // the comparison fails in both directions.
                const bool earns = body["state"] == "impression" || body["state"] == "canreachreward";
                ASSERT_EQ(earns, body["revenue"].get<double>() > 0) << body.dump();
                // A placement is required on rewarded videos of the newer versions and forbidden
                // everywhere else, old rewarded videos included.
                ASSERT_EQ(body.contains("placement"), extras && body["adType"] == "videorewarded") << body.dump();
                if (body.contains("placement")) placements.insert(body["placement"].get<std::string>());
            } else {
                const auto& data = body["data"];
                ASSERT_EQ(data.contains("chapter"), extras) << body.dump();
                if (extras) chapters.insert(data["chapter"].get<std::string>());
                results.insert(data["result"].get<std::string>());
                // A missing member reads as false, so records that never mention skipping need no
                // special case.
                const bool skipped = data.value("skipped", false);
                // In this data a loss is recorded only when the level was skipped, and a skip is
                // always a loss.
                ASSERT_EQ(skipped, data["result"] == "LOSE") << body.dump();
                // The member is left out when no hint was used, never sent as 0, and it appears
                // only on records that end a level by a win or a skip.
                if (data.contains("hints")) {
                    ASSERT_TRUE(extras);
                    ASSERT_TRUE(data["result"] == "WIN" || skipped) << body.dump();
                    ASSERT_GT(data["hints"].get<int>(), 0);
                    hintsGiven += data["hints"].get<int>();
                }
                skips += skipped;
            }
        }
        EXPECT_EQ(orphans, 0);
        EXPECT_GT(legacy, 0);
        // Old-version records must exist but stay below half, or the checks on the extra members
        // would cover too little of the data.
        EXPECT_LT(legacy, static_cast<std::int64_t>(rows.rows.size()) / 2);
        EXPECT_EQ(invalid, 0);
        const std::set<std::string> everyState{"request", "load",       "loadsuccess", "loadfail",
                                               "show",    "impression", "clickad"};
        for (const char* format : {"videorewarded", "inter", "banner"}) {
            SCOPED_TRACE(format);
            std::set<std::string> states = statesByFormat[format];
            // Only rewarded videos have this state. Taking it out lets all three formats be
            // compared with one list, and the two checks after the loop settle where it may occur.
            states.erase("canreachreward");
            EXPECT_EQ(states, everyState);
        }
        EXPECT_TRUE(statesByFormat["videorewarded"].contains("canreachreward"));
        EXPECT_FALSE(statesByFormat["inter"].contains("canreachreward"));
        EXPECT_EQ(placements, (std::set<std::string>{"hint", "skip", "unlock"}));
        EXPECT_EQ(results, (std::set<std::string>{"START_LEVEL", "REPLAY", "WIN", "PASS_FIRSTTIME", "LOSE"}));
        EXPECT_TRUE(chapters.contains("levels"));
        // "levels" and at least one other chapter, so the data is not the main line alone.
        EXPECT_GE(chapters.size(), 2u);
        EXPECT_GT(hintsGiven, 0);
        EXPECT_GT(skips, 0);

        // Scores and bindings belong to players of the game.
        for (const char* table : {"scores", "bindings", "player_secrets"}) {
            SCOPED_TRACE(table);
            // Matching the game as well as the id also catches a row that points to a player of
            // another game. The table name is joined into the text because a bound parameter
            // cannot stand for an identifier.
            EXPECT_EQ(storage
                          ->Query(std::string("SELECT count(*) FROM ") + table +
                                      " t WHERE t.game_id = ? AND NOT EXISTS (SELECT 1 FROM players p WHERE p.id = "
                                      "t.player_id AND p.game_id = t.game_id)",
                                  {game})
                          .Int(0, 0),
                      0);
        }
        // As many secrets as players, 600 here.
        EXPECT_EQ(storage->Query("SELECT count(*) FROM player_secrets WHERE game_id = ?", {game}).Int(0, 0), PLAYERS);
    }
}

// Checks the shape of the data by loose bounds, on SQLite alone. The numbers hold for 1500 players
// and seed 21, so a change to either, or to the generator, can move them.
TEST_F(SyntheticSeedTest, MostPlayersStopEarlyAFewGoFarAndReturnsDecay) {
    auto storage = OpenStorage("sqlite:" + (folder / "shape.sqlite").string(), folder);
    storage->Migrate();
    const std::int64_t playerCount = 1500;
    const GameId game = Seed(*storage, playerCount, 21).id;

    // The value is the highest level number passed, not a count. A player who passed nothing has
    // no entry and so reaches no level.
    std::map<std::int64_t, int> passed;                   // main-line levels passed first time, per player
    std::map<std::int64_t, std::set<std::int64_t>> days;  // days each player sent something on
    const auto rows =
        storage->Query("SELECT player_id, channel, body, received_at FROM event_records WHERE game_id = ?", {game});
    for (std::size_t i = 0; i < rows.rows.size(); ++i) {
        const std::int64_t player = rows.Int(i, 0);
        // Done before the channel check, so a day with nothing but ads counts as active too. A
        // record received at START + 90000 falls on day 20789, the second day.
        days[player].insert(rows.Int(i, 3) / 86400);
        if (rows.Text(i, 1) != "level") continue;
        const auto body = nlohmann::json::parse(rows.Text(i, 2));
        const auto& data = body.at("data");
        // Old-version records carry no chapter and are taken as main line; levels of other
        // chapters are left out.
        const bool mainLine = !data.contains("chapter") || data.at("chapter") == "levels";
        if (data.at("result") == "PASS_FIRSTTIME" && mainLine)
            passed[player] = std::max(passed[player], data.at("level").get<int>());
    }
    auto reaching = [&](int level) {
        return std::count_if(passed.begin(), passed.end(), [&](const auto& p) { return p.second >= level; });
    };
    // Everyone plays; most stop within the first levels; a long tail goes far.
    EXPECT_GT(reaching(1), playerCount * 9 / 10);
    // Fewer than 750 of the 1500 players, while level 1 above needs more than 1350.
    EXPECT_LT(reaching(10), playerCount / 2);
    // Whoever reaches 50 has also reached 10, so the strict comparison demands that some players
    // stop in between.
    EXPECT_GT(reaching(10), reaching(50));
    EXPECT_GT(reaching(50), reaching(100));
    EXPECT_GT(reaching(100), 0);

    // Of players who could have come back a week later, fewer did than the next day.
    std::int64_t day1 = 0, day7 = 0;
    for (const auto& [player, active] : days) {
        // An entry in `days` is only ever made by inserting a day, so the set is not empty. The
        // first day is that of the first record received, not of the player's creation.
        const std::int64_t first = *active.begin();
        // The window ends before day 20818. A player first seen on day 20810 could return on 20817
        // and counts; one first seen on 20811 could not and is skipped for both sums, so day1 and
        // day7 cover the same players.
        if (first + 7 >= START / 86400 + DAYS) continue;
        day1 += active.contains(first + 1);
        day7 += active.contains(first + 7);
    }
    EXPECT_GT(day1, day7);
    EXPECT_GT(day7, 0);

    // Divided by all seeded players, including any who sent nothing. The bounds allow between
    // 15000 and 300000 records in total.
    const double recordsPerPlayer = static_cast<double>(rows.rows.size()) / static_cast<double>(playerCount);
    EXPECT_GT(recordsPerPlayer, 10.0);
    EXPECT_LT(recordsPerPlayer, 200.0);
}

}  // namespace
}  // namespace GameServer
