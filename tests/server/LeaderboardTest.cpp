/*
 * Plays game clients against a live server process and checks the leaderboard answers it sends
 * back. Each test registers its own players, writes scores through AddScore or UpdateScore, then
 * reads a list with Fetch or a hand-written Get and compares the ids, ranks and fields in the
 * JSON. A write is asserted to return 200 before anything is read, so a wrong list points at
 * ordering or filtering and not at a lost score. The friends and country tests also change data
 * through the admin tool while the server keeps running.
 */
#include "tests/server/ServerFixture.h"

namespace ServerTests {
namespace {

using LeaderboardTest = ServerTest;

TEST_F(LeaderboardTest, FetchAnswersTheSdkRecordForTheExactRequest) {
    auto ann = Register("\"Ann\"");
    ASSERT_EQ(AddScore(ann, 120, std::nullopt, "{\"stage\": 3, \"tags\": [\"a\"]}").status, 200);
    // The query is spelled out here instead of going through Fetch, so that the parameter names
    // and their order stay pinned.
    std::string path =
        "/v3/games/leaderboards/7/scopes/lifetime?limit=50&aboveCount=3&playerId=" + std::to_string(ann.id);
    auto answer = Get(path, ann.secret);
    ASSERT_EQ(answer.status, 200) << answer.body;
    auto json = nlohmann::json::parse(answer.body);
    EXPECT_EQ(json["status"], "ongoing");
    // The size has to be asserted before items[0] is used, because nlohmann's operator[] does not
    // report an index past the end.
    ASSERT_EQ(json["items"].size(), 1u);
    const auto& item = json["items"][0];
    EXPECT_EQ(item["playerId"], ann.id);
    EXPECT_EQ(item["name"], "Ann");
    EXPECT_EQ(item["avatarUrl"], "");
    EXPECT_FALSE(item.contains("class"));
    EXPECT_EQ(item["score"], 120);
    EXPECT_EQ(item["rank"], 1);
    EXPECT_EQ(item["countryCode"], "");
    // Comparing parsed trees leaves spacing and key order in the metadata out of the check.
    EXPECT_EQ(item["metadata"], nlohmann::json::parse("{\"stage\": 3, \"tags\": [\"a\"]}"));
}

// The best is judged against the stored score, not against the highest ever sent: 50 then 30 keeps
// 50, the update forces 20, and a later add of 25 wins although 50 was once reached.
TEST_F(LeaderboardTest, AddKeepsTheBestAndUpdateSetsTheScore) {
    auto ann = Register();
    ASSERT_EQ(AddScore(ann, 50).status, 200);
    ASSERT_EQ(AddScore(ann, 30).status, 200);
    EXPECT_EQ(Fetch(ann, "lifetime", 5, 0)["items"][0]["score"], 50);
    ASSERT_EQ(UpdateScore(ann, 20).status, 200);
    // An update that lowers a score must replace it in all three scopes, or the lists would
    // disagree with each other.
    for (const char* scope : {"lifetime", "periodically", "monthly"})
        EXPECT_EQ(Fetch(ann, scope, 5, 0)["items"][0]["score"], 20) << scope;
    ASSERT_EQ(AddScore(ann, 25).status, 200);
    EXPECT_EQ(Fetch(ann, "lifetime", 5, 0)["items"][0]["score"], 25);
}

TEST_F(LeaderboardTest, EqualScoresRankTheFirstToReachItHigher) {
    std::vector<TestPlayer> players;
    for (int i = 0; i < 4; ++i) players.push_back(Register());
    // Reached in the order 2, 0, 3, 1; player 1 first had less.
    ASSERT_EQ(AddScore(players[1], 10).status, 200);
    // The order 2, 0, 3, 1 differs from the order of registration, so breaking ties by player id
    // would fail here. Player 1 was on the board first with 10, but only the moment of reaching
    // 100 counts, which puts them last.
    for (int i : {2, 0, 3, 1}) ASSERT_EQ(AddScore(players[static_cast<std::size_t>(i)], 100).status, 200);
    auto list = Fetch(players[0], "lifetime", 10, 5);
    EXPECT_EQ(Ids(list), (std::vector<std::int64_t>{players[2].id, players[0].id, players[3].id, players[1].id}));
    // Tied players still get ranks of their own, 1 to 4, with no shared rank.
    EXPECT_EQ(Ranks(list), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(LeaderboardTest, WindowAroundThePlayerAndLimits) {
    std::vector<TestPlayer> players;
    for (int i = 0; i < 12; ++i) {
        players.push_back(Register());
        // Scores fall from 1000 to 890 without a tie, so the expected ranks below follow from the
        // index alone.
        ASSERT_EQ(AddScore(players.back(), 1000 - i * 10).status, 200);  // player i has rank i + 1
    }
    struct Case {
        int player, limit, above;
        std::vector<int> ranks;
    };
    // The list starts at the player's rank minus the smaller of aboveCount and limit - 1, but not
    // before rank 1, and holds up to limit entries. Player 6 has rank 7: with limit 3 and
    // aboveCount 10 only two fit above, giving 5, 6, 7. Player 1 has rank 2, so aboveCount 3 is
    // cut to one and the rest of the limit goes to ranks below.
    const Case cases[] = {
        {6, 4, 2, {5, 6, 7, 8}},  // two above, the player, the rest
        {1, 4, 3, {1, 2, 3, 4}},  // fewer above than asked at the top
        {11, 4, 1, {11, 12}},     // near the bottom: up to the end only
        {6, 3, 10, {5, 6, 7}},    // aboveCount beyond limit keeps the player in the list
        {0, 1, 0, {1}},          {5, 100, 0, {6, 7, 8, 9, 10, 11, 12}},
    };
    for (const auto& c : cases) {
        auto list = Fetch(players[static_cast<std::size_t>(c.player)], "lifetime", c.limit, c.above);
        EXPECT_EQ(Ranks(list), c.ranks) << "player " << c.player << " limit " << c.limit << " above " << c.above;
    }
    // A player without a score gets the top and no entry of their own.
    auto newcomer = Register();
    auto top = Fetch(newcomer, "lifetime", 3, 2);
    EXPECT_EQ(Ids(top), (std::vector<std::int64_t>{players[0].id, players[1].id, players[2].id}));
    // Limits outside 1..100 and negative counts are refused.
    for (const char* query : {"limit=0&aboveCount=0", "limit=101&aboveCount=0", "limit=5&aboveCount=-1",
                              "limit=abc&aboveCount=0", "limit=5&aboveCount=0&class=x"}) {
        // The newcomer's own id and secret are sent, so the 400 comes from the query and not from
        // a failed login.
        auto answer = Get("/v3/games/leaderboards/7/scopes/lifetime?" + std::string(query) +
                              "&playerId=" + std::to_string(newcomer.id),
                          newcomer.secret);
        EXPECT_EQ(answer.status, 400) << query;
        EXPECT_TRUE(IsJsonError(answer)) << query;
    }
}

TEST_F(LeaderboardTest, EveryWriteReachesEveryScope) {
    auto ann = Register();
    auto bob = Register();
    ASSERT_EQ(AddScore(ann, 10).status, 200);
    ASSERT_EQ(AddScore(bob, 20).status, 200);
    for (const char* scope : {"lifetime", "periodically", "monthly"}) {
        // With aboveCount one less than limit, the list reaches up to rank 1 even when the asking
        // player is at the bottom, as ann is here.
        auto list = Fetch(ann, scope, 10, 9);
        EXPECT_EQ(list["status"], "ongoing") << scope;
        EXPECT_EQ(Ids(list), (std::vector<std::int64_t>{bob.id, ann.id})) << scope;
    }
}

TEST_F(LeaderboardTest, ClassEntriesAreListsOfTheirOwn) {
    auto ann = Register();
    auto bob = Register();
    ASSERT_EQ(AddScore(ann, 10, 2).status, 200);
    ASSERT_EQ(AddScore(ann, 70, 3).status, 200);
    ASSERT_EQ(AddScore(bob, 40, 2).status, 200);
    ASSERT_EQ(AddScore(bob, 5).status, 200);
    auto class2 = Fetch(ann, "lifetime", 10, 9, "class=2&");
    EXPECT_EQ(Ids(class2), (std::vector<std::int64_t>{bob.id, ann.id}));
    for (const auto& item : class2["items"]) EXPECT_EQ(item["class"], 2);
    auto class3 = Fetch(ann, "lifetime", 10, 0, "class=3&");
    ASSERT_EQ(class3["items"].size(), 1u);
    EXPECT_EQ(class3["items"][0]["score"], 70);
    // Ann has 10 in class 2 and 70 in class 3 but no entry without a class, so leaving the class
    // out must list bob's 5 alone and not merge the classes.
    auto none = Fetch(ann, "lifetime", 10, 0);
    EXPECT_EQ(Ids(none), std::vector<std::int64_t>{bob.id});
    EXPECT_FALSE(none["items"][0].contains("class"));
    // The SDK's update order (playerId, score, metadata, class) works too.
    ASSERT_EQ(UpdateScore(ann, 1, 3).status, 200);
    EXPECT_EQ(Fetch(ann, "lifetime", 10, 0, "class=3&")["items"][0]["score"], 1);
}

TEST_F(LeaderboardTest, FriendsListHoldsThePlayerAndTheirFriendsOnly) {
    std::vector<TestPlayer> players;
    for (int i = 0; i < 5; ++i) {
        players.push_back(Register());
        ASSERT_EQ(AddScore(players.back(), 100 + i).status, 200);  // player 4 is best
    }
    std::filesystem::path links = server->DataDir() / "friends.txt";
    {
        // The inner block closes the stream, so the links are on disk before the admin tool opens
        // the file. Its three lines cover a comment, a space and a comma as separators.
        std::ofstream out(links);
        out << "# a b\n"
            << players[0].id << " " << players[2].id << "\n"
            << players[3].id << "," << players[0].id << "\n";
    }
    ASSERT_EQ(server->Admin({"import-friends", "--game", game, links.string()}), 0);
    // Scores are 103, 102 and 100 for players 3, 2 and 0. Player 4 leads the whole board with 104
    // but is no friend, so must be absent and take up no rank.
    auto list = Fetch(players[0], "lifetime", 10, 9, "", "/friends");
    EXPECT_EQ(Ids(list), (std::vector<std::int64_t>{players[3].id, players[2].id, players[0].id}));
    EXPECT_EQ(Ranks(list), (std::vector<int>{1, 2, 3}));
    // Links go both ways; player 2 sees 0 but not 3.
    auto other = Fetch(players[2], "lifetime", 10, 9, "", "/friends");
    EXPECT_EQ(Ids(other), (std::vector<std::int64_t>{players[2].id, players[0].id}));
    // A window in the friends list counts positions within it.
    auto window = Fetch(players[0], "lifetime", 1, 0, "", "/friends");
    // Player 0 has the lowest score of all five and would be rank 5 on the whole board; among
    // friends it is 3.
    EXPECT_EQ(Ranks(window), std::vector<int>{3});
    // Without friends, only the player.
    EXPECT_EQ(Ids(Fetch(players[1], "lifetime", 10, 0, "", "/friends")), std::vector<std::int64_t>{players[1].id});
}

TEST_F(LeaderboardTest, CountryListRanksWithinTheCountry) {
    std::vector<TestPlayer> players;
    for (int i = 0; i < 4; ++i) {
        players.push_back(Register());
        ASSERT_EQ(AddScore(players.back(), 10 * (i + 1)).status, 200);  // player 3 is best
    }
    // Player 2 is left out and goes to another country below. On the whole board players 3, 1 and
    // 0 hold ranks 1, 3 and 4; the country list must close the gap to 1, 2, 3.
    for (int i : {0, 1, 3})
        ASSERT_EQ(server->Admin({"set-country", "--game", game, "--player",
                                 std::to_string(players[static_cast<std::size_t>(i)].id), "VN"}),
                  0);
    ASSERT_EQ(server->Admin({"set-country", "--game", game, "--player", std::to_string(players[2].id), "DE"}), 0);
    // The exact request of the SDK: country first, then limit, aboveCount, playerId, class.
    std::string path = "/v3/games/leaderboards/7/scopes/lifetime/country?country=VN&limit=50&aboveCount=3&playerId=" +
                       std::to_string(players[0].id);
    auto answer = Get(path, players[0].secret);
    ASSERT_EQ(answer.status, 200) << answer.body;
    auto list = nlohmann::json::parse(answer.body);
    EXPECT_EQ(Ids(list), (std::vector<std::int64_t>{players[3].id, players[1].id, players[0].id}));
    EXPECT_EQ(Ranks(list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(list["items"][0]["countryCode"], "VN");
    // The same with class 2 (the last member of the SDK's query) lists the class-2 entries only.
    ASSERT_EQ(AddScore(players[1], 3, 2).status, 200);
    auto classed = Get(path + "&class=2", players[0].secret);
    ASSERT_EQ(classed.status, 200);
    auto classList = nlohmann::json::parse(classed.body);
    EXPECT_EQ(Ids(classList), std::vector<std::int64_t>{players[1].id});
    EXPECT_EQ(classList["items"][0]["class"], 2);
    // With an empty country value, the player's own country (none here: an empty list) - and DE for player 2.
    EXPECT_EQ(Ids(Fetch(players[2], "lifetime", 10, 0, "", "/country")), std::vector<std::int64_t>{players[2].id});
    auto newcomer = Register();
    // A player without a country gets an empty list, not the whole board.
    EXPECT_EQ(Fetch(newcomer, "lifetime", 10, 0, "country=&", "/country")["items"].size(), 0u);
}

TEST_F(LeaderboardTest, RanksSurviveARestart) {
    std::vector<TestPlayer> players;
    for (int i = 0; i < 5; ++i) {
        players.push_back(Register());
        // With equal scores only the order of arrival decides, so the order after the restart
        // shows that it was stored and not just held in memory.
        ASSERT_EQ(AddScore(players.back(), 7).status, 200);  // all tied: order of arrival
    }
    auto before = Fetch(players[0], "lifetime", 10, 0);
    server->Stop();
    auto options = DefaultOptions();
    // The new process must be pointed at the old data folder and storage; the default options
    // alone would not name them.
    options.dataDir = server->DataDir();
    options.storage = server->StorageUrl();
    auto restarted = std::make_unique<GameServerProcess>(options);
    ASSERT_TRUE(restarted->Start()) << restarted->Log();
    // The fixture's helpers talk to whatever server holds, so the swap sends the next Fetch to the
    // new process. The stopped one lives on in restarted until the test ends.
    std::swap(server, restarted);
    auto after = Fetch(players[0], "lifetime", 10, 0);
    EXPECT_EQ(Ids(after), Ids(before));
    EXPECT_EQ(Ids(after).front(), players[0].id);
}

}  // namespace
}  // namespace ServerTests
