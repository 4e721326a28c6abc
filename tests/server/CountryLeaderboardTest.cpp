// Country lists come from the rank index: their ranks and windows must be those
// of the country's entries sorted on their own, also after the operator moves a
// player to another country while the server runs.
#include <sqlite3.h>

#include <algorithm>
#include <map>

#include "tests/server/ServerFixture.h"

namespace ServerTests {
namespace {

/// What a fetch should show: the list's best scores, the first to reach a
/// score ranking higher.
class ExpectedList {
public:
    void Add(std::int64_t player, std::int64_t score) {
        auto it = best.find(player);
        if (it != best.end() && it->second.first >= score) return;
        best[player] = {score, next++};
    }
    /// Ids in rank order among `members`.
    std::vector<std::int64_t> Order(const std::vector<std::int64_t>& members) const {
        std::vector<std::int64_t> ids;
        for (auto id : members)
            if (best.contains(id)) ids.push_back(id);
        std::sort(ids.begin(), ids.end(), [&](std::int64_t a, std::int64_t b) {
            const auto& x = best.at(a);
            const auto& y = best.at(b);
            return x.first != y.first ? x.first > y.first : x.second < y.second;
        });
        return ids;
    }

private:
    std::map<std::int64_t, std::pair<std::int64_t, int>> best;  // score, order reached
    int next = 0;
};

struct Window {
    std::vector<std::int64_t> ids;
    std::vector<int> ranks;
};

Window WindowOf(const std::vector<std::int64_t>& order, std::int64_t player, int limit, int above) {
    above = std::min(above, limit - 1);
    std::size_t start = 0;
    auto it = std::find(order.begin(), order.end(), player);
    if (it != order.end()) start = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, (it - order.begin()) - above));
    Window window;
    for (std::size_t i = start; i < order.size() && i < start + static_cast<std::size_t>(limit); ++i) {
        window.ids.push_back(order[i]);
        window.ranks.push_back(static_cast<int>(i) + 1);
    }
    return window;
}

class CountryLeaderboardTest : public ServerTest {
protected:
    void SetCountry(const TestPlayer& player, const std::string& country) {
        ASSERT_EQ(server->Admin({"set-country", "--game", game, "--player", std::to_string(player.id), country}), 0);
    }
    /// The whole list (up to 100) as `player` fetches it: aboveCount 99 starts it at the top.
    nlohmann::json All(const TestPlayer& player, const std::string& extra) const {
        return Fetch(player, "lifetime", 100, 99, extra, "/country");
    }
    /// Every window of every player of `everyone` in `country`'s list equals the expected one.
    void ExpectWindows(const std::vector<TestPlayer>& everyone, const std::vector<std::int64_t>& order,
                       const std::string& country, std::optional<int> clazz = {}) {
        std::string extra = "country=" + country + "&";
        if (clazz) extra += "class=" + std::to_string(*clazz) + "&";
        for (const auto& player : everyone) {
            for (auto [limit, above] : {std::pair{100, 0}, {3, 1}, {4, 9}, {1, 0}, {2, 5}}) {
                SCOPED_TRACE("player " + std::to_string(player.id) + " " + extra + " limit " + std::to_string(limit) +
                             " above " + std::to_string(above));
                auto list = Fetch(player, "lifetime", limit, above, extra, "/country");
                auto expected = WindowOf(order, player.id, limit, above);
                EXPECT_EQ(Ids(list), expected.ids);
                EXPECT_EQ(Ranks(list), expected.ranks);
            }
        }
    }
};

TEST_F(CountryLeaderboardTest, RanksAndWindowsAreThoseOfTheCountrySortedAlone) {
    // 12 players: VN, DE or none in turn; countries set before and after the
    // first scores, so lists are both loaded from storage and kept up by writes.
    std::vector<TestPlayer> players;
    std::vector<std::int64_t> vn, de;
    for (int i = 0; i < 12; ++i) players.push_back(Register());
    ExpectedList lifetime, classTwo;
    auto add = [&](std::size_t i, std::int64_t score, std::optional<int> clazz = {}) {
        ASSERT_EQ(AddScore(players[i], score, clazz).status, 200);
        (clazz ? classTwo : lifetime).Add(players[i].id, score);
    };
    for (std::size_t i = 0; i < 6; ++i) {
        SetCountry(players[i], i % 3 == 0 ? "VN" : i % 3 == 1 ? "DE" : "");
        add(i, 100 + static_cast<std::int64_t>(i % 2) * 50);  // ties at 100 and 150
    }
    ASSERT_EQ(Fetch(players[0], "lifetime", 10, 9, "country=VN&", "/country")["items"].size(), 2u);  // loaded
    for (std::size_t i = 6; i < 12; ++i) SetCountry(players[i], i % 3 == 0 ? "VN" : i % 3 == 1 ? "DE" : "");
    for (std::size_t i = 0; i < 12; ++i) {
        if (i % 3 == 0) vn.push_back(players[i].id);
        if (i % 3 == 1) de.push_back(players[i].id);
    }
    for (std::size_t i : {6u, 7u, 8u, 9u, 10u, 11u}) add(i, 100 + static_cast<std::int64_t>(i % 4) * 25);
    add(3, 90);   // lower: kept best
    add(0, 175);  // better than all, last to arrive
    add(9, 175);  // the same score later ranks below
    add(4, 160);
    for (std::size_t i : {0u, 3u, 9u, 1u, 4u}) add(i, 7, 2);  // class 2 with a tie order of its own
    add(3, 7, 2);

    ExpectWindows(players, lifetime.Order(vn), "VN");
    ExpectWindows(players, lifetime.Order(de), "DE");
    ExpectWindows(players, classTwo.Order(vn), "VN", 2);
    ExpectWindows(players, classTwo.Order(de), "DE", 2);

    // Without "country", the player's own; a player without one gets an empty
    // list, and appears in none: each country list holds only its own players.
    auto own = Fetch(players[9], "lifetime", 100, 99, "", "/country");
    EXPECT_EQ(Ids(own), lifetime.Order(vn));
    EXPECT_EQ(Fetch(players[2], "lifetime", 100, 99, "", "/country")["items"].size(), 0u);
    for (const auto& item : own["items"]) EXPECT_EQ(item["countryCode"], "VN");
    // Every scope is written to the country lists too.
    for (const char* scope : {"periodically", "monthly"})
        EXPECT_EQ(Ids(Fetch(players[1], scope, 100, 99, "country=DE&", "/country")), lifetime.Order(de)) << scope;
}

TEST_F(CountryLeaderboardTest, ACountryChangeIsSeenByTheRunningServer) {
    std::vector<TestPlayer> players;
    ExpectedList expected;
    for (int i = 0; i < 5; ++i) {
        players.push_back(Register());
        if (i < 4) SetCountry(players.back(), "VN");  // player 4 has none
        ASSERT_EQ(AddScore(players.back(), 10 * (i + 1)).status, 200);
        expected.Add(players.back().id, 10 * (i + 1));
    }
    // Both lists in use (loaded into the index) before the operator acts.
    std::vector<std::int64_t> vn = {players[0].id, players[1].id, players[2].id, players[3].id};
    ASSERT_EQ(Ids(All(players[0], "country=VN&")), expected.Order(vn));
    ASSERT_EQ(All(players[0], "country=DE&")["items"].size(), 0u);

    SetCountry(players[1], "DE");  // moves out
    SetCountry(players[4], "VN");  // had no country, already has a score
    vn = {players[0].id, players[2].id, players[3].id, players[4].id};
    std::vector<std::int64_t> de = {players[1].id};
    EXPECT_EQ(Ids(All(players[0], "country=VN&")), expected.Order(vn));
    auto window = Fetch(players[0], "lifetime", 2, 1, "country=VN&", "/country");
    EXPECT_EQ(Ids(window), WindowOf(expected.Order(vn), players[0].id, 2, 1).ids);
    EXPECT_EQ(Ranks(window), (std::vector<int>{3, 4}));
    EXPECT_EQ(Ids(All(players[1], "")), de);  // their own country now

    // Later writes go to the new country only; clearing a country empties it.
    ASSERT_EQ(AddScore(players[1], 1000).status, 200);
    expected.Add(players[1].id, 1000);
    EXPECT_EQ(Ids(All(players[0], "country=VN&")), expected.Order(vn));
    EXPECT_EQ(Ids(All(players[0], "country=DE&")), de);
    SetCountry(players[1], "");
    EXPECT_EQ(All(players[0], "country=DE&")["items"].size(), 0u);
    EXPECT_EQ(All(players[1], "")["items"].size(), 0u);
}

TEST_F(CountryLeaderboardTest, WithoutAChangeCountAFetchRepairsTheListsItMeets) {
    // A storage that does not count country changes (the default of
    // Storage::CountryVersion), made here by dropping SQLite's trigger.
    if (!server->StorageUrl().starts_with("sqlite:")) GTEST_SKIP() << "drops a SQLite trigger";
    std::vector<TestPlayer> players;
    ExpectedList expected;
    for (int i = 0; i < 4; ++i) {
        players.push_back(Register());
        SetCountry(players.back(), i < 3 ? "VN" : "DE");
        ASSERT_EQ(AddScore(players.back(), 10 * (i + 1)).status, 200);
        expected.Add(players.back().id, 10 * (i + 1));
    }
    std::vector<std::int64_t> vn = {players[0].id, players[1].id, players[2].id}, de = {players[3].id};
    ASSERT_EQ(Ids(All(players[0], "country=VN&")), expected.Order(vn));
    ASSERT_EQ(Ids(All(players[0], "country=DE&")), expected.Order(de));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(server->StorageUrl().substr(7).c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "DROP TRIGGER players_country_changed", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    SetCountry(players[2], "DE");  // the best of VN
    // The first fetch leaves the player out (ranks in that answer still count
    // them); the repaired lists then answer as if sorted anew.
    EXPECT_EQ(Ids(All(players[0], "country=VN&")), (std::vector<std::int64_t>{players[1].id, players[0].id}));
    vn = {players[0].id, players[1].id};
    de = {players[2].id, players[3].id};
    auto repaired = All(players[0], "country=VN&");
    EXPECT_EQ(Ids(repaired), expected.Order(vn));
    EXPECT_EQ(Ranks(repaired), (std::vector<int>{1, 2}));
    auto joined = All(players[0], "country=DE&");
    EXPECT_EQ(Ids(joined), expected.Order(de));
    EXPECT_EQ(Ranks(joined), (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace ServerTests
