// The Redis rank index: member encoding order, and ranks, ties and windows
// against a live Redis (GAMESERVER_TEST_REDIS=redis://HOST:PORT; skipped without).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <random>

#include "server/rank/RedisRankIndex.h"

namespace GameServer {
namespace {

constexpr std::int64_t MIN = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t MAX = std::numeric_limits<std::int64_t>::max();

// The reference order the encoding is checked against: higher score first, then the earlier
// reachedAt, then the lower playerId. It compares plain integers and knows nothing of the text
// form, so a mistake in EncodeMember cannot hide in it.
bool RanksBefore(const RankMember& a, const RankMember& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.reachedAt != b.reachedAt) return a.reachedAt < b.reachedAt;
    return a.playerId < b.playerId;
}

TEST(RedisRankMemberTest, EncodingSortsInRankOrderAndRoundTrips) {
    // Extremes and sign changes of each field, where a sloppy encoding breaks.
    std::vector<std::int64_t> values{MIN, MIN + 1, -4096, -1, 0, 1, 255, 256, 1LL << 53, (1LL << 53) + 1, MAX - 1, MAX};
    // Twelve scores, five times and four ids give 240 members, no two alike, so the order is
    // strict and both sorts below have exactly one right result. The neighbours 2^53 and 2^53 + 1
    // are in the list because a double cannot tell them apart: an encoding that went through one
    // would tie them and fall back to reachedAt.
    std::vector<RankMember> members;
    for (std::int64_t score : values) {
        for (std::int64_t reachedAt : std::vector<std::int64_t>{MIN, -1, 0, 1700000000000000, MAX}) {
            for (std::int64_t playerId : std::vector<std::int64_t>{-1, 0, 7, MAX})
                members.push_back({playerId, score, reachedAt});
        }
    }
    for (const RankMember& member : members) {
        auto decoded = RedisRankIndex::DecodeMember(RedisRankIndex::EncodeMember(member));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->playerId, member.playerId);
        EXPECT_EQ(decoded->score, member.score);
        EXPECT_EQ(decoded->reachedAt, member.reachedAt);
    }
    std::vector<RankMember> byText = members;
    std::sort(byText.begin(), byText.end(), [](const RankMember& a, const RankMember& b) {
        return RedisRankIndex::EncodeMember(a) < RedisRankIndex::EncodeMember(b);
    });
    std::vector<RankMember> byRank = members;
    std::sort(byRank.begin(), byRank.end(), RanksBefore);
    // Walks both sorted lists in step. Comparing encodings is enough to compare members, because
    // the round trip above has shown that no field is lost in the text.
    for (std::size_t i = 0; i < members.size(); ++i) {
        EXPECT_EQ(RedisRankIndex::EncodeMember(byText[i]), RedisRankIndex::EncodeMember(byRank[i])) << "position " << i;
    }
}

TEST(RedisRankMemberTest, UnreadableMembersAreRefused) {
    // Empty text, text that is too short, text with letters that are not hex digits, and a long
    // run of zeros. DecodeMember must answer with an empty result; an exception would fail the
    // test as well.
    for (const char* text : {"", "00", "zz00000000000000000000000000000000000000000000000",
                             "0000000000000000000000000000000000000000000000000"}) {
        EXPECT_FALSE(RedisRankIndex::DecodeMember(text)) << text;
    }
}

class RedisRankIndexTest : public ::testing::Test {
protected:
    // GTEST_SKIP returns from SetUp and keeps the test body from running, so index stays null
    // without being dereferenced. A variable that is set but empty counts as not set.
    void SetUp() override {
        const char* url = std::getenv("GAMESERVER_TEST_REDIS");
        if (url == nullptr || *url == '\0') GTEST_SKIP() << "GAMESERVER_TEST_REDIS not set";
        redisUrl = url;
        // A prefix of its own, so parallel runs on one Redis never meet.
        prefix = "test:" + std::to_string(std::random_device{}()) + ":";
        index = std::make_unique<RedisRankIndex>(redisUrl, prefix);
    }

    // Player ids from the top of the list down. It reads at most 1000 members, so it suits short
    // lists; the 5000 members of the load test are checked through Rank and Size instead.
    std::vector<std::int64_t> Order(const std::string& list) {
        std::vector<std::int64_t> ids;
        for (const RankMember& member : index->Range(list, 0, 1000)) ids.push_back(member.playerId);
        return ids;
    }

    // Kept beside the index so that a test can open a second index, or a raw connection, on the
    // same keys.
    std::string redisUrl;
    std::string prefix;
    std::unique_ptr<RedisRankIndex> index;
};

// Members are given as id, score, reachedAt. Player 12 leads with 700, the three at 500 follow by
// time (11 and 13 at 1000, then 10 at 3000), and the negative score of 14 comes last.
TEST_F(RedisRankIndexTest, EqualScoresRankByWhoReachedThemFirst) {
    index->Upsert("l", {10, 500, 3000});
    index->Upsert("l", {11, 500, 1000});
    index->Upsert("l", {12, 700, 9000});
    index->Upsert("l", {13, 500, 1000});  // same moment as 11: the lower id first
    index->Upsert("l", {14, -5, 1});
    EXPECT_EQ(Order("l"), (std::vector<std::int64_t>{12, 11, 13, 10, 14}));
    for (auto [player, rank] : {std::pair{12, 0}, {11, 1}, {13, 2}, {10, 3}, {14, 4}}) {
        EXPECT_EQ(index->Rank("l", player), rank) << "player " << player;
    }
    // Ranks count from 0, so an unknown player needs an answer of its own: 0 would read as the
    // leader.
    EXPECT_EQ(index->Rank("l", 99), std::nullopt);
    EXPECT_EQ(index->Size("l"), 5);
    auto top = index->Range("l", 0, 1);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].score, 700);
    EXPECT_EQ(top[0].reachedAt, 9000);
}

TEST_F(RedisRankIndexTest, UpsertMovesAPlayerAndRemoveTakesThemOut) {
    for (int id = 1; id <= 5; ++id) index->Upsert("l", {id, id * 10, id});
    EXPECT_EQ(Order("l"), (std::vector<std::int64_t>{5, 4, 3, 2, 1}));
    // Player 1 rises from 10 to 45 and lands between player 5 with 50 and player 4 with 40.
    index->Upsert("l", {1, 45, 100});
    EXPECT_EQ(Order("l"), (std::vector<std::int64_t>{5, 1, 4, 3, 2}));
    EXPECT_EQ(index->Size("l"), 5);  // moved, not added twice
    index->Remove("l", 4);
    // Removing a player twice, or one who was never there, must change nothing and raise no error.
    index->Remove("l", 4);
    index->Remove("l", 77);
    EXPECT_EQ(Order("l"), (std::vector<std::int64_t>{5, 1, 3, 2}));
    EXPECT_EQ(index->Rank("l", 4), std::nullopt);
}

TEST_F(RedisRankIndexTest, WindowsAreClippedToTheList) {
    // Scores run from 99 down to 89 + 1, so player n stands at rank n - 1 in this test and the
    // next.
    for (int id = 1; id <= 10; ++id) index->Upsert("l", {id, 100 - id, 0});
    struct Case {
        std::int64_t start, count;
        std::vector<std::int64_t> ids;
    };
    // The window is cut, not shifted: start -2 with count 4 covers ranks -2 to 1, of which 0 and 1
    // exist, so two members come back. Start -5 with count 2 ends before the top and gives none.
    // Redis itself reads a negative index as counted from the end, so passing the start on
    // unchanged would return the wrong members.
    for (const Case& c :
         std::vector<Case>{{0, 3, {1, 2, 3}}, {8, 5, {9, 10}}, {-2, 4, {1, 2}}, {10, 3, {}}, {3, 0, {}}, {-5, 2, {}}}) {
        std::vector<std::int64_t> ids;
        for (const RankMember& member : index->Range("l", c.start, c.count)) ids.push_back(member.playerId);
        EXPECT_EQ(ids, c.ids) << "start " << c.start << " count " << c.count;
    }
    EXPECT_TRUE(index->Range("missing", 0, 10).empty());
    EXPECT_EQ(index->Size("missing"), 0);
}

TEST_F(RedisRankIndexTest, AWindowInOneRoundTripIsRankThenRange) {
    for (int id = 1; id <= 10; ++id) index->Upsert("l", {id, 100 - id, 0});
    struct Case {
        std::int64_t player, above, count;
        std::int64_t start;
        std::vector<std::int64_t> ids;
    };
    // The start is the player's rank minus above, held at 0. Player 5 has rank 4, so two above
    // gives start 2. Player 2 has rank 1, and 1 - 5 is raised to 0 while the count stays 3; Range,
    // in contrast, loses members to a negative start. With count 0 the start is still worked out:
    // player 4 gives 3.
    for (const Case& c : std::vector<Case>{{5, 2, 4, 2, {3, 4, 5, 6}},  // two above, the player, the rest
                                           {2, 5, 3, 0, {1, 2, 3}},     // fewer above than asked
                                           {10, 1, 5, 8, {9, 10}},      // near the end
                                           {77, 2, 3, 0, {1, 2, 3}},    // not in the list: the top
                                           {-1, 0, 2, 0, {1, 2}},       // no player
                                           {4, 0, 0, 3, {}}}) {         // nothing asked
        auto window = index->Window("l", c.player, c.above, c.count);
        std::vector<std::int64_t> ids;
        for (const RankMember& member : window.members) ids.push_back(member.playerId);
        EXPECT_EQ(window.start, c.start) << "player " << c.player;
        EXPECT_EQ(ids, c.ids) << "player " << c.player;
    }
    EXPECT_TRUE(index->Window("missing", 1, 0, 5).members.empty());
}

TEST_F(RedisRankIndexTest, LoadReplacesTheListAndIsSharedBetweenServers) {
    EXPECT_FALSE(index->IsLoaded("l"));
    // Written before the load with score 1. The size of 5000 and rank 0 for player 99 below show
    // that Load leaves neither a second entry nor the old score behind.
    index->Upsert("l", {99, 1, 1});
    std::vector<RankMember> members;
    for (int id = 1; id <= 5000; ++id) members.push_back({id, id % 100, id});  // many ties, several load chunks
    index->Load("l", members);
    EXPECT_TRUE(index->IsLoaded("l"));
    EXPECT_EQ(index->Size("l"), 5000);
    EXPECT_EQ(index->Rank("l", 99), 0);   // 99 % 100 = 99 is the top score, reached first
    EXPECT_EQ(index->Rank("l", 199), 1);  // same score, reached later
    EXPECT_FALSE(index->Rank("l", 0));

    // A second server on the same Redis sees the same list and its writes.
    RedisRankIndex other(redisUrl, prefix);
    EXPECT_TRUE(other.IsLoaded("l"));
    // Player 7 was loaded with score 7 and now passes the top score of 99. The first index must
    // see that write, so ranks cannot come from a copy kept in one server's memory.
    other.Upsert("l", {7, 1000, 1});
    EXPECT_EQ(index->Rank("l", 7), 0);

    // An empty list that was loaded differs from one that was not: IsLoaded stays true although
    // the size is 0.
    index->Load("l", {});
    EXPECT_TRUE(index->IsLoaded("l"));
    EXPECT_EQ(index->Size("l"), 0);
    EXPECT_TRUE(index->Ping());

    // Redis lost its data (restarted without persistence): the list must be rebuilt.
    RedisConnection(RedisAddress::Parse(redisUrl)).Command({"DEL", prefix + "l:loaded"});
    EXPECT_FALSE(RedisRankIndex(redisUrl, prefix).IsLoaded("l"));
}

TEST(RedisAddressTest, UrlsAreReadAndBadOnesRefused) {
    auto plain = RedisAddress::Parse("redis://10.0.0.5:6380");
    EXPECT_EQ(plain.host, "10.0.0.5");
    EXPECT_EQ(plain.port, 6380);
    auto full = RedisAddress::Parse("redis://user:p%40ss:w@cache.local:7000/3");
    EXPECT_EQ(full.user, "user");
    // The password is taken as written, with %40 left undecoded. The first colon ends the user
    // name, so the second one belongs to the password.
    EXPECT_EQ(full.password, "p%40ss:w");
    EXPECT_EQ(full.host, "cache.local");
    EXPECT_EQ(full.port, 7000);
    EXPECT_EQ(full.database, 3);
    auto v6 = RedisAddress::Parse("redis://[::1]:6379");
    // The brackets are dropped from the host, and the colons inside them are not taken for the
    // start of a port.
    EXPECT_EQ(v6.host, "::1");
    auto bare = RedisAddress::Parse("redis://localhost");
    EXPECT_EQ(bare.port, 6379);
    // In order: a foreign scheme, no host, port 0, a port above 65535, a port that is no number,
    // and a database that is no number.
    for (const char* bad :
         {"http://x:1", "redis://:1", "redis://h:0", "redis://h:99999", "redis://h:x", "redis://h/x"}) {
        EXPECT_THROW(RedisAddress::Parse(bad), std::invalid_argument) << bad;
    }
}

}  // namespace
}  // namespace GameServer
