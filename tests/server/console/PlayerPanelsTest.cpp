// The player panels answered on a small hand-made game, checked against
// direct SQL over the same tables: search by each key (a deleted player is
// gone, another game's players never show), a player's page with ranks,
// sessions and paged records, and leaderboards with ties, classes and past
// periods; bad parameters are 400, unknown things 404. On every storage
// this machine has.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "server/api/ServerContext.h"
#include "server/console/PanelRoute.h"
#include "server/storage/RequestStamp.h"
#include "server/storage/StorageFactory.h"
#include "tests/support/GameServerProcess.h"

namespace GameServer {
namespace {

using nlohmann::json;

constexpr std::int64_t WEEK = 7 * 24 * 3600;
constexpr std::int64_t ANCHOR = 4 * 24 * 3600;        // Monday 1970-01-05
constexpr std::int64_t PANELS_NOW = 1798848000;       // 2027-01-01 00:00 UTC, a Friday
// A period starts a whole number of weeks after ANCHOR: 345600 + 2973 * 604800 = 1798416000.
// PANELS_NOW falls within the 604800 seconds that follow.
constexpr std::int64_t THIS_WEEK = 1798416000;        // Monday 2026-12-28
constexpr std::int64_t LAST_WEEK = THIS_WEEK - WEEK;  // Monday 2026-12-21
// A period's bucket is named by its start in seconds, here "p:1798416000".
const std::string THIS_PERIOD = "p:" + std::to_string(THIS_WEEK);
const std::string LAST_PERIOD = "p:" + std::to_string(LAST_WEEK);

/// One storage with everything a PanelRequest refers to.
struct Served {
    // Declared first and so destroyed last, because the helpers below are built on a reference to
    // it. The context is declared last and goes first, before the objects it was built from.
    std::unique_ptr<Storage> storage;
    ServerOptions options;
    Metrics metrics;
    Clock clock{PANELS_NOW};
    std::string key = "panel-test-key";
    std::unique_ptr<EventLogWriter> eventLog;
    RateLimiter limiter{1000};
    std::unique_ptr<RequestStamp> stamp;
    std::unique_ptr<PlayerSecretCache> secrets;
    std::unique_ptr<PlayerErasure> erasure;
    std::unique_ptr<ServerContext> context;

    Served(const std::string& url, const std::filesystem::path& folder) {
        storage = OpenStorage(url, folder);
        // The tables must exist before the helpers are built on the storage and before Build
        // writes its rows.
        storage->Migrate();
        eventLog = std::make_unique<EventLogWriter>(*storage);
        stamp = std::make_unique<RequestStamp>(*storage);
        secrets = std::make_unique<PlayerSecretCache>(*storage, *stamp);
        erasure = std::make_unique<PlayerErasure>(*storage, folder / "deletions.jsonl");
        // The values are matched to the context by position, and the one storage fills several
        // places, so swapping two of those would not be caught by the compiler.
        context.reset(new ServerContext{*storage, *storage, *secrets, options, metrics, clock, key, nullptr, *eventLog,
                                        limiter, *storage, *erasure});
    }
};

/// The panel at `path` as the console's router calls it.
json Call(Served& served, GameId game, const std::string& path, std::map<std::string, std::string> query) {
    // The handler is taken from the route table and run directly, with no HTTP in between. It gets
    // PANELS_NOW as the current time, which keeps the answers the same on each run.
    for (const auto& route : PlayerPanelRoutes()) {
        if (route.path == path)
            return route.handler(PanelRequest{game, std::move(query), *served.storage, *served.context, PANELS_NOW});
    }
    // ADD_FAILURE marks the test as failed but does not stop it, so a null answer is returned to
    // let the caller go on.
    ADD_FAILURE() << "no route " << path;
    return nullptr;
}

/// The status a call fails with; 200 when it answers.
int StatusOf(Served& served, GameId game, const std::string& path, std::map<std::string, std::string> query) {
    // Only a PanelError is turned into a status. Any other exception passes through and fails the
    // test, so an unexpected error cannot be mistaken for a 400 or 404.
    try {
        Call(served, game, path, std::move(query));
        return 200;
    } catch (const PanelError& error) {
        return error.status;
    }
}

struct Fixture {
    GameId game = 0;
    GameId otherGame = 0;
    // Names from both games share this map, so they have to differ, which is why the other game's
    // player is "Alice2". Looking up a misspelt name with [] quietly adds it with id 0.
    std::map<std::string, PlayerId> ids;  // by name
};

PlayerId AddPlayer(Storage& storage, GameId game, const std::string& package, const std::string& name,
                   const std::string& device, std::int64_t createdAt) {
    // The device text is pieced together around the name, giving {"model":"Pixel Alice","os":"14"}
    // for Alice. The name is not escaped, so it must not contain a quote or a backslash. The
    // unique package at the front keeps the secrets of different runs apart on a shared storage.
    return storage
        .CreatePlayer(game, NewPlayer{name, "ad-" + name, device, R"({"model":"Pixel )" + name + R"(","os":"14"})",
                                      package + "-secret-" + name, createdAt})
        .id;
}

// Writes one entry into one list of board 1. An entry with a class goes into that class's list
// alone and is not added to the list without a class, so the two are ranked and counted apart.
void Score(Storage& storage, GameId game, const std::string& bucket, std::optional<std::int32_t> clazz, PlayerId player,
           std::int64_t score, std::int64_t reachedAt) {
    storage.WriteScore({ScoreListKey{game, 1, bucket, clazz}},
                       ScoreWrite{player, clazz, score, std::nullopt, ScoreWriteMode::Set, reachedAt});
}

EventRecord Record(GameId game, PlayerId player, const std::string& channel, json body, bool valid,
                   std::int64_t receivedAt) {
    // The running number gives each record its own hash, so records with equal bodies still differ
    // in it.
    static int serial = 0;
    return EventRecord{game, player, channel, "hash-" + std::to_string(++serial), body.dump(), valid, receivedAt};
}

// eventAt is the device's own time in milliseconds and may have a fraction, while Record's
// receivedAt is the server's arrival time in seconds.
json Gameplay(std::int64_t session, double eventAtMs, int level, const char* result) {
    return {{"userId", 1},
            {"sessionId", session},
            {"appVersion", "1.0"},
            {"eventAt", eventAtMs},
            {"data", {{"level", level}, {"result", result}}}};
}

// Fills two games with the data the expected numbers in the tests are worked out from. Players
// come first because the other rows need their ids, and the erasure comes last so that it has rows
// of several kinds to remove. Changing a score, a time or the order of the records means changing
// those expectations too.
Fixture Build(Storage& storage) {
    Fixture f;
    // Each call makes new games, so rows left on a shared storage by earlier runs do not enter the
    // counts.
    const std::string package = TestSupport::GameServerProcess::UniqueGameId("players-panel");
    f.game = storage.EnsureGame(package).id;
    f.otherGame = storage.EnsureGame(package + ".other").id;
    storage.SetBoard(Board{f.game, 1, WEEK, ANCHOR});
    // Board 2 never gets a score, so the tests can see how an existing but empty board is
    // answered.
    storage.SetBoard(Board{f.game, 2, 24 * 3600, 0});
    // A std::map is walked in byte order, capitals first: Alice, Bob, Zed, al_x, alina, dev-bee.
    // That, and not the order written here, is the order in which the players are created.
    for (auto [name, device] : std::map<std::string, std::string>{{"Alice", "dev-a"},
                                                                  {"alina", "dev-b"},
                                                                  {"Bob", "dev-c"},
                                                                  {"al_x", "dev-d"},
                                                                  {"dev-bee", "dev-e"},
                                                                  {"Zed", "dev-z"}})
        f.ids[name] = AddPlayer(storage, f.game, package, name, device, PANELS_NOW - 1000);
    // Alice2 has Alice's device id, and below also her Google account, so a search that forgot to
    // filter by game would return both players.
    f.ids["Alice2"] = AddPlayer(storage, f.otherGame, package, "Alice2", "dev-a", PANELS_NOW - 500);
    storage.Bind(f.game, "google", "acc-1", f.ids["Alice"], "token-1");
    // Zed gets a binding so that, after the erasure, searching for this account shows whether the
    // binding went too.
    storage.Bind(f.game, "apple", "acc-5", f.ids["Zed"], "token-5");
    storage.Bind(f.otherGame, "google", "acc-1", f.ids["Alice2"], "token-6");

    // Scores are stamped in microseconds, so the small offsets below order ties within one second
    // while the panels still show the same second.
    const std::int64_t t = PANELS_NOW * 1000000;
    // Lifetime: alina and al_x tie on score and time (the lower id first),
    // Alice ties on score but reached it later; Zed is deleted below.
    Score(storage, f.game, "lifetime", std::nullopt, f.ids["Alice"], 100, t + 30);
    Score(storage, f.game, "lifetime", std::nullopt, f.ids["alina"], 100, t + 10);
    Score(storage, f.game, "lifetime", std::nullopt, f.ids["al_x"], 100, t + 10);
    Score(storage, f.game, "lifetime", std::nullopt, f.ids["Bob"], 50, t);
    // Zed's 500 would lead the list, so if the erasure left it behind, every rank expected in the
    // lifetime list would move down by one.
    Score(storage, f.game, "lifetime", std::nullopt, f.ids["Zed"], 500, t);
    Score(storage, f.game, "lifetime", 7, f.ids["Alice"], 3, t);
    Score(storage, f.game, "lifetime", 7, f.ids["Bob"], 9, t);
    Score(storage, f.game, THIS_PERIOD, std::nullopt, f.ids["Alice"], 40, t);
    // The time is moved back by a week in microseconds to match the bucket. The player's page is
    // later checked for this earlier reachedAt.
    Score(storage, f.game, LAST_PERIOD, std::nullopt, f.ids["Bob"], 70, t - WEEK * 1000000);
    Score(storage, f.game, LAST_PERIOD, std::nullopt, f.ids["Alice"], 60, t - WEEK * 1000000);
    // A month bucket on a board whose period is a week: the panel has to list the buckets that
    // have rows, not just those the board's present period would produce.
    Score(storage, f.game, "m:2026-12", std::nullopt, f.ids["alina"], 100, t - 1);
    // At 900 this beats each score in the first game, so a list not limited to its own game would
    // show a foreign winner.
    storage.WriteScore({ScoreListKey{f.otherGame, 1, "lifetime", std::nullopt}},
                       ScoreWrite{f.ids["Alice2"], std::nullopt, 900, std::nullopt, ScoreWriteMode::Set, t});

    // Alice: two sessions of gameplay and ads, one record kept aside as not
    // well-formed, one whose device clock was off by a year (its arrival
    // counts). Bob sends nothing.
    const std::int64_t day = PANELS_NOW - 86400;
    // The same moment as day, in the milliseconds a device reports. A double keeps the half
    // millisecond used in one record.
    const double ms = static_cast<double>(day) * 1000;
    // The order matters, because the records are later checked by position from the newest. Alice
    // has eight: four in session 11, three in session 12, and the bare array, which has no
    // session. Those of Zed and Alice2 stand between hers and must not show on her page.
    std::vector<EventRecord> records = {
        Record(f.game, f.ids["Alice"], "level", Gameplay(11, ms + 1000, 1, "START_LEVEL"), true, day + 60),
        Record(f.game, f.ids["Alice"], "level", Gameplay(11, ms + 5000.5, 1, "WIN"), true, day + 60),
        Record(f.game, f.ids["Alice"], "ad",
               {{"userId", 1},
                {"sessionId", 11},
                {"appVersion", "1.0"},
                {"eventAt", ms + 6000},
                {"adId", "a"},
                {"adPlatform", "p"},
                {"adNetwork", "n"},
                {"adType", "inter"},
                {"state", "show"},
                {"revenue", 0.0},
                {"currency", "USD"}},
               true, day + 61),
        Record(f.game, f.ids["Alice"], "level", json::array({1, 2}), false, day + 62),
        Record(f.game, f.ids["Alice"], "level", Gameplay(12, ms + 7200000, 2, "START_LEVEL"), true, day + 7300),
        Record(f.game, f.ids["Alice"], "level", Gameplay(12, ms - 365.0 * 86400000, 2, "WIN"), true, day + 7400),
        Record(f.game, f.ids["Alice"], "level", Gameplay(12, ms + 7500000, 3, "START_LEVEL"), true, day + 7500),
        Record(f.game, f.ids["Zed"], "level", Gameplay(99, ms, 1, "START_LEVEL"), true, day),
        Record(f.otherGame, f.ids["Alice2"], "level", Gameplay(5, ms, 1, "START_LEVEL"), true, day),
        // Text the player's device sent may hold any character.
        Record(f.game, f.ids["Alice"], "ad",
               {{"userId", 1},
                {"sessionId", 11},
                {"appVersion", "1.0"},
                {"eventAt", ms + 3000},
                {"adId", std::string("a\0b\\u0000", 9)},
                {"adPlatform", "p"},
                {"adNetwork", "n"},
                {"adType", "inter"},
                {"state", "request"},
                {"revenue", 0.0},
                {"currency", "USD"}},
               true, day + 63),
    };
    storage.StoreEvents(records);
    // This must follow all the writes above, since anything stored for Zed afterwards would not be
    // erased. His id stays in the fixture so that tests can ask for a player who is gone.
    EXPECT_GT(storage.ErasePlayer(f.game, f.ids["Zed"], PANELS_NOW), 0u);
    return f;
}

class PlayerPanelsTest : public ::testing::Test {
protected:
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / TestSupport::GameServerProcess::UniqueGameId("playerpanels");
    void SetUp() override { std::filesystem::create_directories(folder); }
    // Served is local to each loop pass, so its storage is closed before the folder is removed.
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::vector<std::string> Urls() const {
        std::vector<std::string> urls = {"sqlite:" + (folder / "panels.sqlite").string()};
        if (const char* shared = std::getenv("GAMESERVER_TEST_STORAGE"); shared && *shared) urls.emplace_back(shared);
        return urls;
    }
};

/// The list's player ids in rank order, by a plain ORDER BY over its rows.
std::vector<PlayerId> RankOrder(Storage& storage, GameId game, std::int32_t board, const std::string& bucket,
                                std::optional<std::int32_t> clazz) {
    // This builds the expected order straight from the table, without the panel code, so an error
    // in the panel's ranking cannot hide in the expectation as well.
    std::string sql = "SELECT player_id FROM scores WHERE game_id = ? AND board = ? AND bucket = ? AND ";
    std::vector<SqlValue> params = {game, std::int64_t{board}, bucket};
    if (storage.Dialect() == SqlDialect::Sqlite) {
        sql += "class_key = ?";  // SQLite keys "no class" as -2^40
        // -2^40 lies below the range of a 32-bit class, so it cannot collide with a real one.
        params.emplace_back(clazz ? std::int64_t{*clazz} : -(std::int64_t{1} << 40));
    } else if (clazz) {
        sql += "class = ?";
        params.emplace_back(std::int64_t{*clazz});
    } else {
        // In SQL a comparison with NULL is never true, so a missing class needs IS NULL here
        // instead of a parameter.
        sql += "class IS NULL";
    }
    // The player id comes last to make the order complete. In the lifetime list, two entries of
    // 100 at t + 10 are ordered by id, then comes 100 at t + 30, then 50.
    auto rows = storage.Query(sql + " ORDER BY score DESC, reached_at ASC, player_id ASC", params);
    std::vector<PlayerId> order;
    for (std::size_t r = 0; r < rows.rows.size(); ++r) order.push_back(rows.Int(r, 0));
    return order;
}

TEST_F(PlayerPanelsTest, SearchMatchesEachKeyOnceAndNeverADeletedOrForeignPlayer) {
    for (const std::string& url : Urls()) {
        SCOPED_TRACE(url.substr(0, url.find(':')));
        Served served(url, folder);
        Fixture f = Build(*served.storage);
        auto& id = f.ids;
        using Hits = std::vector<std::pair<PlayerId, std::string>>;
        // The hits are compared as an ordered list of id and matched key, so a wrong order, a
        // player listed twice or the wrong reason for a match each fail the case.
        struct Case {
            std::string q;
            Hits expected;
        };
        // "dev-a" and "acc-1" belong to a player in each game, yet only Alice is expected. Zed is
        // tried by name, device, account and id, since each could be left behind separately by the
        // erasure. "%" finds nobody because it too is taken literally.
        const std::vector<Case> cases = {
            {std::to_string(id["Bob"]), {{id["Bob"], "id"}}},
            {"dev-a", {{id["Alice"], "deviceId"}}},
            {"acc-1", {{id["Alice"], "account"}}},
            // Prefix, any case, in name order ('_' sorts before letters);
            // '_' is a literal, not a wildcard.
            {"al", {{id["al_x"], "name"}, {id["Alice"], "name"}, {id["alina"], "name"}}},
            {"  ALI ", {{id["Alice"], "name"}, {id["alina"], "name"}}},
            {"al_", {{id["al_x"], "name"}}},
            // A device id match comes before a name that starts with it.
            {"dev-b", {{id["alina"], "deviceId"}, {id["dev-bee"], "name"}}},
            {"Zed", {}},
            {"dev-z", {}},
            {"acc-5", {}},
            {std::to_string(id["Zed"]), {}},
            {std::to_string(id["Alice2"]), {}},
            {"Alice2", {}},
            {"%", {}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE("q=" + c.q);
            json answer = Call(served, f.game, "players", {{"q", c.q}});
            Hits got;
            for (const auto& p : answer["players"]) got.emplace_back(p["id"], p["matchedBy"]);
            EXPECT_EQ(got, c.expected);
        }
        json alice = Call(served, f.game, "players", {{"q", "dev-a"}})["players"][0];
        EXPECT_EQ(alice["name"], "Alice");
        EXPECT_EQ(alice["deviceId"], "dev-a");
        EXPECT_EQ(alice["createdAt"], PANELS_NOW - 1000);

        // No text: the newest players, as many as the game has (and not more than asked).
        json recent = Call(served, f.game, "players", {});
        auto direct = served.storage->Query("SELECT id FROM players WHERE game_id = ? ORDER BY id DESC", {f.game});
        // The sizes must agree before the loop indexes both lists by the same row.
        ASSERT_EQ(recent["players"].size(), direct.rows.size());
        for (std::size_t r = 0; r < direct.rows.size(); ++r) EXPECT_EQ(recent["players"][r]["id"], direct.Int(r, 0));
        // Three names start with "a" in either case, so the limit of 2 really cuts the answer.
        EXPECT_EQ(Call(served, f.game, "players", {{"q", "a"}, {"limit", "2"}})["players"].size(), 2u);
    }
}

TEST_F(PlayerPanelsTest, PlayerPageHoldsProfileRanksSessionsAndEveryRecordAcrossPages) {
    for (const std::string& url : Urls()) {
        SCOPED_TRACE(url.substr(0, url.find(':')));
        Served served(url, folder);
        Fixture f = Build(*served.storage);
        Storage& storage = *served.storage;
        const PlayerId alice = f.ids["Alice"];
        json page = Call(served, f.game, "player", {{"id", std::to_string(alice)}});

        // The objects must be equal as a whole, so an added field, such as the secret given in
        // AddPlayer, would fail this check. The country and avatar are empty because the fixture
        // never sets them.
        EXPECT_EQ(page["profile"], json({{"id", alice},
                                         {"name", "Alice"},
                                         {"deviceId", "dev-a"},
                                         {"countryCode", ""},
                                         {"avatarUrl", ""},
                                         {"createdAt", PANELS_NOW - 1000}}));
        // The device text was stored as a string and must come back as parsed JSON, not as a
        // quoted string.
        EXPECT_EQ(page["device"], json({{"model", "Pixel Alice"}, {"os", "14"}}));
        EXPECT_EQ(page["bindings"], json::array({{{"provider", "google"}, {"accountId", "acc-1"}}}));

        // Every entry of hers, each ranked where a plain ORDER BY puts her.
        auto count = storage.Query("SELECT COUNT(*) FROM scores WHERE game_id = ? AND player_id = ?", {f.game, alice});
        // The direct count is four for Alice: two lifetime lists, this week and last week. Without
        // it, an entry missing from the page would go unnoticed by the loop.
        ASSERT_EQ(static_cast<std::int64_t>(page["scores"].size()), count.Int(0, 0));
        std::map<std::string, std::int64_t> rankByList;
        for (const auto& s : page["scores"]) {
            std::optional<std::int32_t> clazz;
            // A null class leaves the optional empty, which makes RankOrder choose the list
            // without a class.
            if (!s["class"].is_null()) clazz = s["class"].get<std::int32_t>();
            auto order = RankOrder(storage, f.game, s["board"], s["bucket"], clazz);
            auto at = std::find(order.begin(), order.end(), alice);
            // This has to stop the test, because for a missing player the subtraction below would
            // give a rank one past the end of the list.
            ASSERT_NE(at, order.end());
            EXPECT_EQ(s["rank"], (at - order.begin()) + 1) << s.dump();
            // The stored microseconds come back as whole seconds: t + 30 is shown as PANELS_NOW.
            EXPECT_EQ(s["reachedAt"], s["bucket"] == LAST_PERIOD ? PANELS_NOW - WEEK : PANELS_NOW) << s.dump();
            // The class is added to the key, as in "lifetime/7", because otherwise the two
            // lifetime lists would overwrite each other.
            rankByList[s["bucket"].get<std::string>() + (clazz ? "/" + std::to_string(*clazz) : "")] = s["rank"];
        }
        // Known from the fixture: behind two entries tied on score and time;
        // second of two in class 7; second last week.
        EXPECT_EQ(rankByList, (std::map<std::string, std::int64_t>{
                                  {"lifetime", 3}, {"lifetime/7", 2}, {THIS_PERIOD, 1}, {LAST_PERIOD, 2}}));

        // Sessions: the latest first; the record with the wrong clock counts at its arrival.
        const std::int64_t day = PANELS_NOW - 86400;
        // Session 11 runs from ms + 1000 to ms + 6000, so day + 1 to day + 6. In session 12 the
        // record dated a year back counts at its arrival, day + 7400, between the other two. Taken
        // at its own date it would pull firstAt back by a year.
        EXPECT_EQ(page["sessions"],
                  json::array({{{"sessionId", 12}, {"firstAt", day + 7200}, {"lastAt", day + 7500}, {"records", 3}},
                               {{"sessionId", 11}, {"firstAt", day + 1}, {"lastAt", day + 6}, {"records", 4}}}));
        // The flag is compared with the integer 1 on SQLite and with the text "true" otherwise, so
        // the parameter depends on the dialect.
        auto valid = storage.Query(
            "SELECT COUNT(*) FROM event_records WHERE game_id = ? AND player_id = ? AND valid = ?",
            {f.game, alice, storage.Dialect() == SqlDialect::Sqlite ? SqlValue{std::int64_t{1}} : SqlValue{"true"}});
        // Four records in session 11 and three in session 12. The eighth, the bare array, is kept
        // but not valid.
        EXPECT_EQ(valid.Int(0, 0), 7);

        // Records newest first, three a page, until no older page is left.
        auto direct = storage.Query("SELECT id FROM event_records WHERE game_id = ? AND player_id = ? ORDER BY id DESC",
                                    {f.game, alice});
        std::vector<std::int64_t> seen;
        // The limit applies to the records, and each further request adds the cursor from the
        // answer before it.
        std::map<std::string, std::string> query = {{"id", std::to_string(alice)}, {"limit", "3"}};
        int pages = 0;
        while (true) {
            json records = Call(served, f.game, "player", query)["records"];
            ++pages;
            for (const auto& item : records["items"]) seen.push_back(item["id"]);
            if (records["nextBefore"].is_null()) break;
            // The cursor is the id of the last record shown, and the next page starts with the one
            // older than it. An inclusive cursor would repeat a record and fail the comparison
            // below.
            EXPECT_EQ(records["nextBefore"], seen.back());
            query["before"] = std::to_string(records["nextBefore"].get<std::int64_t>());
            // This stops the test if the cursor never becomes null, instead of looping forever.
            ASSERT_LT(pages, 10);
        }
        ASSERT_EQ(seen.size(), direct.rows.size());
        for (std::size_t r = 0; r < direct.rows.size(); ++r) EXPECT_EQ(seen[r], direct.Int(r, 0));
        EXPECT_EQ(pages, 3);  // 8 records: 3 + 3 + 2
        json first = Call(served, f.game, "player", {{"id", std::to_string(alice)}})["records"]["items"];
        // The newest record is the last one in the fixture's list. The length 9 is given because a
        // plain literal would end at the zero byte. The text holds both a real zero byte and the
        // six characters of an escape, and the two must not be mixed up on the way through
        // storage.
        EXPECT_EQ(first[0]["body"]["adId"], std::string("a\0b\\u0000", 9));
        EXPECT_EQ(first[0]["channel"], "ad");
        EXPECT_EQ(first[1]["body"]["data"], json({{"level", 3}, {"result", "START_LEVEL"}}));
        EXPECT_EQ(first[1]["receivedAt"], day + 7500);
        // Counting back from the newest: the ad request, the level 3 start, the win with the wrong
        // clock, the level 2 start, then at index 4 the bare array. It is still listed with its
        // body, marked as not valid.
        EXPECT_EQ(first[4]["valid"], false);
        EXPECT_EQ(first[4]["body"], json::array({1, 2}));

        // A player who sent nothing and has no entries.
        json bob = Call(served, f.game, "player", {{"id", std::to_string(f.ids["Bob"])}});
        // Bob has scores but sent no events, so these parts must be empty arrays and not null or
        // missing.
        EXPECT_EQ(bob["sessions"], json::array());
        EXPECT_EQ(bob["records"], json({{"items", json::array()}, {"nextBefore", nullptr}}));
        EXPECT_EQ(bob["bindings"], json::array());
        // This player was given no score, so the page still answers, with an empty list.
        EXPECT_EQ(Call(served, f.game, "player", {{"id", std::to_string(f.ids["dev-bee"])}})["scores"], json::array());
    }
}

TEST_F(PlayerPanelsTest, LeaderboardRanksTiesAsTheGameAndKeepsEveryPastBucket) {
    for (const std::string& url : Urls()) {
        SCOPED_TRACE(url.substr(0, url.find(':')));
        Served served(url, folder);
        Fixture f = Build(*served.storage);
        Storage& storage = *served.storage;
        auto& id = f.ids;

        json boards = Call(served, f.game, "leaderboards", {});
        // lifetimeSize counts all classes together: four entries without a class and two in class
        // 7. In the classes, null stands for the list without one.
        EXPECT_EQ(boards["boards"], json::array({{{"board", 1},
                                                  {"periodSeconds", WEEK},
                                                  {"periodAnchor", ANCHOR},
                                                  {"lifetimeSize", 6},
                                                  {"classes", json::array({nullptr, 7})}},
                                                 {{"board", 2},
                                                  {"periodSeconds", 86400},
                                                  {"periodAnchor", 0},
                                                  {"lifetimeSize", 0},
                                                  {"classes", json::array()}}}));
        // The same 6 counted in the table itself, where a row left over from Zed would make it 7.
        EXPECT_EQ(
            storage
                .Query("SELECT COUNT(*) FROM scores WHERE game_id = ? AND board = 1 AND bucket = 'lifetime'", {f.game})
                .Int(0, 0),
            6);

        // With no bucket and no class given, the answer is the lifetime list without a class, so
        // its size is 4 and not 6.
        json lifetime = Call(served, f.game, "leaderboard", {{"board", "1"}, {"player", std::to_string(id["Bob"])}});
        EXPECT_EQ(lifetime["bucket"], "lifetime");
        EXPECT_EQ(lifetime["size"], 4);
        std::vector<PlayerId> shown;
        for (const auto& e : lifetime["entries"]) {
            shown.push_back(e["playerId"]);
            // The id was added just before, so the size is the expected rank counted from 1. Tied
            // players therefore get ranks 1 and 2, not a shared one.
            EXPECT_EQ(e["rank"], static_cast<std::int64_t>(shown.size()));
        }
        EXPECT_EQ(shown, RankOrder(storage, f.game, 1, "lifetime", std::nullopt));
        // The two tie on score and time, so the lower id wins. Which of them has it is left to the
        // storage and worked out here.
        const PlayerId firstTied = std::min(id["alina"], id["al_x"]), secondTied = std::max(id["alina"], id["al_x"]);
        EXPECT_EQ(shown, (std::vector<PlayerId>{firstTied, secondTied, id["Alice"], id["Bob"]}));
        EXPECT_EQ(lifetime["entries"][2]["name"], "Alice");
        EXPECT_EQ(lifetime["entries"][2]["score"], 100);
        EXPECT_EQ(lifetime["player"], json({{"rank", 4}, {"score", 50}}));

        // Newest first; each bucket's size and winner in the list without a class.
        auto winner = [&](const std::string& name, std::int64_t score) {
            return json({{"playerId", id[name]}, {"name", name}, {"score", score}});
        };
        // The winner's name depends on how that tie fell, so it cannot be a fixed text.
        const std::string tiedName = firstTied == id["alina"] ? "alina" : "al_x";
        // Sizes and winners are those of the list without a class, which is why the lifetime
        // bucket shows 4 entries.
        json expectedBuckets = json::array({
            {{"bucket", "lifetime"}, {"size", 4}, {"winner", winner(tiedName, 100)}},
            {{"bucket", THIS_PERIOD}, {"size", 1}, {"winner", winner("Alice", 40)}},
            {{"bucket", LAST_PERIOD}, {"size", 2}, {"winner", winner("Bob", 70)}},
            {{"bucket", "m:2026-12"}, {"size", 1}, {"winner", winner("alina", 100)}},
        });
        EXPECT_EQ(lifetime["buckets"], expectedBuckets);
        // The four buckets are also counted in the table, so a bucket the panel left out would
        // show.
        auto distinct =
            storage.Query("SELECT COUNT(DISTINCT bucket) FROM scores WHERE game_id = ? AND board = 1", {f.game});
        EXPECT_EQ(static_cast<std::int64_t>(lifetime["buckets"].size()), distinct.Int(0, 0));

        // A past period, a class, a player without an entry, a short page.
        json past = Call(served, f.game, "leaderboard",
                         {{"board", "1"}, {"bucket", LAST_PERIOD}, {"player", std::to_string(id["alina"])}});
        EXPECT_EQ(past["size"], 2);
        EXPECT_EQ(past["entries"][0]["playerId"], id["Bob"]);
        // Having no entry in the asked list is not an error: the player part is null and the rest
        // is still answered.
        EXPECT_EQ(past["player"], nullptr);
        json classed = Call(served, f.game, "leaderboard",
                            {{"board", "1"}, {"class", "7"}, {"player", std::to_string(id["Alice"])}});
        EXPECT_EQ(classed["size"], 2);
        EXPECT_EQ(classed["entries"][0]["playerId"], id["Bob"]);
        // In class 7 Bob's 9 stands above Alice's 3, the reverse of their order in the lifetime
        // list without a class, so mixing up the two lists would show.
        EXPECT_EQ(classed["player"], json({{"rank", 2}, {"score", 3}}));
        // Index 1 is this week, where nobody has a class 7 entry. The bucket stays in the list
        // with size 0 and no winner, because the choice of buckets does not depend on the class.
        EXPECT_EQ(classed["buckets"][1]["size"], 0);
        EXPECT_EQ(classed["buckets"][1]["winner"], nullptr);
        EXPECT_EQ(Call(served, f.game, "leaderboard", {{"board", "1"}, {"limit", "1"}})["entries"].size(), 1u);
        // The board exists and the month is well formed, so having no rows gives an empty answer
        // and not a 404.
        json empty = Call(served, f.game, "leaderboard", {{"board", "2"}, {"bucket", "m:2026-11"}});
        EXPECT_EQ(empty["size"], 0);
        EXPECT_EQ(empty["entries"], json::array());
        EXPECT_EQ(empty["buckets"], json::array());
    }
}

TEST_F(PlayerPanelsTest, BadParametersAre400AndUnknownThings404) {
    for (const std::string& url : Urls()) {
        SCOPED_TRACE(url.substr(0, url.find(':')));
        Served served(url, folder);
        Fixture f = Build(*served.storage);
        const std::string alice = std::to_string(f.ids["Alice"]);
        struct Case {
            std::string path;
            std::map<std::string, std::string> query;
            // 400 is for a value that cannot be read or is out of range, 404 for a well-formed one
            // that names nothing here. The first wins when both apply: an unknown player with
            // limit 0 expects 400, so parameters are checked before the lookup.
            int status;
        };
        // Some values aim at lenient parsing. " 1" and "+1" are numbers to many parsers,
        // 4294967297 is 2^32 + 1 and would become board 1 if cut to 32 bits, and the twenty nines
        // do not fit in 64 bits. "caf\xC3" breaks off inside a UTF-8 character. The last case
        // shows what is allowed: a negative period start, an empty class meaning none, and an
        // unknown player beside a valid board.
        const std::vector<Case> cases = {
            {"players", {{"limit", "0"}}, 400},
            {"players", {{"limit", "201"}}, 400},
            {"players", {{"limit", "ten"}}, 400},
            {"players", {{"q", "caf\xC3"}}, 400},
            {"players", {{"q", std::string("a\0b", 3)}}, 400},
            {"players", {{"q", "x"}, {"limit", "200"}}, 200},
            {"player", {}, 400},
            {"player", {{"id", "abc"}}, 400},
            {"player", {{"id", " 1"}}, 400},
            {"player", {{"id", "+1"}}, 400},
            {"player", {{"id", "99999999999999999999"}}, 400},
            {"player", {{"id", alice}, {"before", "x"}}, 400},
            {"player", {{"id", alice}, {"limit", "501"}}, 400},
            {"player", {{"id", "999999999"}, {"limit", "0"}}, 400},
            {"player", {{"id", "999999999"}}, 404},
            {"player", {{"id", std::to_string(f.ids["Zed"])}}, 404},
            {"player", {{"id", std::to_string(f.ids["Alice2"])}}, 404},
            {"player", {{"id", alice}, {"before", "0"}}, 200},
            {"leaderboard", {}, 400},
            {"leaderboard", {{"board", "x"}}, 400},
            {"leaderboard", {{"board", "4294967297"}}, 400},
            {"leaderboard", {{"board", "1"}, {"bucket", "weekly"}}, 400},
            {"leaderboard", {{"board", "1"}, {"bucket", "p:"}}, 400},
            {"leaderboard", {{"board", "1"}, {"bucket", "p:12x"}}, 400},
            {"leaderboard", {{"board", "1"}, {"bucket", "m:2027-13"}}, 400},
            {"leaderboard", {{"board", "1"}, {"bucket", "m:2027-1"}}, 400},
            {"leaderboard", {{"board", "1"}, {"class", "seven"}}, 400},
            {"leaderboard", {{"board", "1"}, {"player", "me"}}, 400},
            {"leaderboard", {{"board", "1"}, {"limit", "0"}}, 400},
            {"leaderboard", {{"board", "9"}}, 404},
            {"leaderboard", {{"board", "1"}, {"bucket", "p:-604800"}, {"class", ""}, {"player", "999999999"}}, 200},
        };
        for (const auto& c : cases) {
            // The request is written out as text so that a failure names the case that caused it.
            std::string described = c.path;
            for (const auto& [k, v] : c.query) described += " " + k + "=" + v;
            EXPECT_EQ(StatusOf(served, f.game, c.path, c.query), c.status) << described;
        }
        // The other game sees its own player and nothing of this one's.
        EXPECT_EQ(StatusOf(served, f.otherGame, "player", {{"id", std::to_string(f.ids["Alice2"])}}), 200);
        // Alice's id is real, but in this game it gets the same 404 as an id that does not exist,
        // so the answer does not reveal her.
        EXPECT_EQ(StatusOf(served, f.otherGame, "player", {{"id", alice}}), 404);
        // The other game has a score on board 1 but was never given the board with SetBoard, so a
        // score alone does not make a board known.
        EXPECT_EQ(StatusOf(served, f.otherGame, "leaderboard", {{"board", "1"}}), 404);
    }
}

}  // namespace
}  // namespace GameServer
