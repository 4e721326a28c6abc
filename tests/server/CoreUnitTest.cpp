// In-process pieces: the order-statistic index, period edges, the depth guard.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "server/core/Clock.h"
#include "server/core/JsonBody.h"
#include "server/rank/MemoryRankIndex.h"
#include "server/rank/OrderStatisticTree.h"

namespace GameServer {
namespace {

// Applies the same random changes to the tree and to a plain map, then compares the tree with the
// map's members sorted by the tree's own ordering. The fixed seed repeats the same steps on every
// run, so a failure can be reproduced.
TEST(OrderStatisticTreeTest, MatchesASortedListUnderRandomChanges) {
    OrderStatisticTree tree;
    std::map<std::int64_t, RankMember> reference;
    std::mt19937 random(7);
    for (int step = 0; step < 20000; ++step) {
        // With 300 ids over 20000 steps each id comes up about 67 times, so upserts mostly replace
        // a member already present, and some removals name a player who is not there.
        std::int64_t player = random() % 300;
        if (random() % 5 == 0) {
            tree.Remove(player);
            reference.erase(player);
        } else {
            // Few distinct scores, so ties are common.
            RankMember member{player, static_cast<std::int64_t>(random() % 20),
                              static_cast<std::int64_t>(random() % 50)};
            tree.Upsert(member);
            reference[player] = member;
        }
        // Sorting the whole reference is slow, so the comparison runs at every 500th step, 40
        // times in all.
        if (step % 500 != 0) continue;
        std::vector<RankMember> sorted;
        for (const auto& [id, member] : reference) sorted.push_back(member);
        std::sort(sorted.begin(), sorted.end(), OrderStatisticTree::Before);
        ASSERT_EQ(tree.Size(), static_cast<std::int64_t>(sorted.size()));
        for (std::size_t i = 0; i < sorted.size(); ++i) ASSERT_EQ(tree.Rank(sorted[i].playerId), std::int64_t(i));
        auto all = tree.Range(0, tree.Size());
        ASSERT_EQ(all.size(), sorted.size());
        for (std::size_t i = 0; i < sorted.size(); ++i) ASSERT_EQ(all[i].playerId, sorted[i].playerId);
        // The arguments are a start rank and a count, so this asks for ranks 10 to 16. With ten
        // members or fewer the result must be empty.
        auto middle = tree.Range(10, 7);
        for (std::size_t i = 0; i < middle.size(); ++i) ASSERT_EQ(middle[i].playerId, sorted[10 + i].playerId);
    }
    EXPECT_FALSE(tree.Rank(1000).has_value());
    // Ranks count from 0, so a start equal to the size is just past the last member.
    EXPECT_TRUE(tree.Range(tree.Size(), 5).empty());
}

TEST(OrderStatisticTreeTest, ABulkLoadedTreeMatchesASortedListThenUnderChanges) {
    std::mt19937 random(11);
    // Covers the empty load, the smallest trees, sizes that fill every level (1, 3, 7), one just
    // past a full tree (64) and a large one.
    for (int size : {0, 1, 2, 3, 7, 64, 1000}) {
        SCOPED_TRACE("loaded with " + std::to_string(size));
        OrderStatisticTree tree;
        tree.Upsert({999, 1, 1});  // dropped by the load
        std::map<std::int64_t, RankMember> reference;
        std::vector<RankMember> loaded;
        for (int i = 0; i < size; ++i) {
            // Repeated players (the later wins) and many ties.
            RankMember member{static_cast<std::int64_t>(random() % (size + 1)),
                              static_cast<std::int64_t>(random() % 20), static_cast<std::int64_t>(random() % 50)};
            loaded.push_back(member);
            // Assigning in load order leaves the last entry of a repeated player, which is the
            // rule the load must follow too.
            reference[member.playerId] = member;
        }
        tree.Assign(loaded);
        // Shared by the checks after the load, during the changes and at the end. A failed ASSERT
        // leaves only this lambda; the test itself goes on.
        auto check = [&] {
            std::vector<RankMember> sorted;
            for (const auto& [id, member] : reference) sorted.push_back(member);
            std::sort(sorted.begin(), sorted.end(), OrderStatisticTree::Before);
            ASSERT_EQ(tree.Size(), static_cast<std::int64_t>(sorted.size()));
            for (std::size_t i = 0; i < sorted.size(); ++i) ASSERT_EQ(tree.Rank(sorted[i].playerId), std::int64_t(i));
            auto all = tree.Range(0, tree.Size());
            ASSERT_EQ(all.size(), sorted.size());
            for (std::size_t i = 0; i < sorted.size(); ++i) ASSERT_EQ(all[i].playerId, sorted[i].playerId);
            // Starts a third of the way in, so the window moves with the size: 64 members give
            // ranks 21 to 27, and an empty tree gives an empty window.
            std::size_t from = sorted.size() / 3;
            auto middle = tree.Range(static_cast<std::int64_t>(from), 7);
            for (std::size_t i = 0; i < middle.size(); ++i) ASSERT_EQ(middle[i].playerId, sorted[from + i].playerId);
        };
        check();
        // Removals free loaded nodes and inserted ones alike.
        for (int step = 0; step < 3000; ++step) {
            // The range goes 50 past the loaded size, so new players join the loaded ones: after a
            // load of 7, ids run from 0 to 56.
            std::int64_t player = random() % (size + 50);
            if (random() % 3 == 0) {
                tree.Remove(player);
                reference.erase(player);
            } else {
                RankMember member{player, static_cast<std::int64_t>(random() % 20),
                                  static_cast<std::int64_t>(random() % 50)};
                tree.Upsert(member);
                reference[player] = member;
            }
            if (step % 300 == 0) check();
        }
        check();
        // Player 999 may be ranked only if it came back by a load or a later change. Ids reach
        // that high only at size 1000; at the smaller sizes it must be gone.
        EXPECT_FALSE(tree.Rank(999).has_value() && !reference.contains(999));
    }
}

TEST(OrderStatisticTreeTest, TiesGoToTheFirstToReachTheScore) {
    MemoryRankIndex index;
    // Each entry is player, score and time reached. Player 3 leads with 60; the three at 50 follow
    // by time, 100, 200 and 300, which gives 2, 4, 1 and puts player 1 at rank 3, counted from 0.
    index.Load("l", {{1, 50, 300}, {2, 50, 100}, {3, 60, 900}, {4, 50, 200}});
    auto order = index.Range("l", 0, 10);
    std::vector<std::int64_t> ids;
    for (const auto& m : order) ids.push_back(m.playerId);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{3, 2, 4, 1}));
    EXPECT_EQ(index.Rank("l", 1), 3);
    EXPECT_FALSE(index.Rank("other", 1).has_value());
    EXPECT_TRUE(index.IsLoaded("l"));
    EXPECT_FALSE(index.IsLoaded("other"));
}

TEST(PeriodsTest, WeeksStartMondayMidnightUtcAndMonthsAreCalendarMonths) {
    const std::int64_t WEEK = 7 * 24 * 3600;
    const std::int64_t ANCHOR = 4 * 24 * 3600;     // Monday 1970-01-05
    const std::int64_t mondayApril1 = 1711929600;  // 2024-04-01 00:00:00 UTC, a Monday
    struct Case {
        std::int64_t now;
        std::int64_t periodStart;
        const char* month;
    };
    const Case cases[] = {
        {mondayApril1, mondayApril1, "m:2024-04"},
        {mondayApril1 - 1, mondayApril1 - WEEK, "m:2024-03"},
        {mondayApril1 + WEEK - 1, mondayApril1, "m:2024-04"},
        {mondayApril1 + WEEK, mondayApril1 + WEEK, "m:2024-04"},
        {951782400, 951696000, "m:2000-02"},  // Tuesday 2000-02-29 00:00, leap day
        {0, -3 * 24 * 3600, "m:1970-01"},     // before the anchor
    };
    for (const auto& c : cases) {
        // The division must round down, not towards zero. For time 0 the anchor lies four days
        // ahead, so the period starts one week before it: 4 - 7 = -3 days.
        EXPECT_EQ(Periods::PeriodStart(c.now, ANCHOR, WEEK), c.periodStart) << c.now;
        EXPECT_EQ(Periods::MonthBucket(c.now), c.month) << c.now;
    }
    EXPECT_EQ(Periods::NextMonthStart(mondayApril1 - 1), mondayApril1);
    // December must roll over into January of the next year.
    EXPECT_EQ(Periods::NextMonthStart(1703980800), 1704067200);  // 2023-12-31 -> 2024-01-01
    // An operator period of one hour from an arbitrary anchor.
    EXPECT_EQ(Periods::PeriodStart(10000, 100, 3600), 100 + 2 * 3600);
}

TEST(ClockTest, MicrosecondsNeverRepeat) {
    Clock clock(1000);
    std::int64_t last = clock.NowMicros();
    for (int i = 0; i < 10000; ++i) {
        std::int64_t now = clock.NowMicros();
        // Ten thousand quick reads can fall within the same microsecond, so the clock has to step
        // forward by itself to stay strictly rising.
        ASSERT_GT(now, last);
        last = now;
    }
    EXPECT_GE(clock.NowSeconds(), 1000);
    // The clock runs on from the start it was given; the ten seconds leave room for a slow
    // machine.
    EXPECT_LT(clock.NowSeconds(), 1010);
}

TEST(JsonBodyTest, DepthIsCheckedWhileParsing) {
    // Builds arrays inside one another: a depth of 2 gives "[[]]".
    auto nested = [](int depth) {
        return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
    };
    // 64 levels are the deepest accepted and 65 the first refused, so the pair pins the exact
    // edge.
    EXPECT_TRUE(ParseJsonBody(nested(64)).value.has_value());
    auto deep = ParseJsonBody(nested(65));
    EXPECT_FALSE(deep.value.has_value());
    EXPECT_NE(deep.error.find("deeper"), std::string::npos);
    // Far deeper input stops at the limit without building the rest.
    EXPECT_FALSE(ParseJsonBody(nested(500000)).value.has_value());
    // Input that is cut short gets its own message, distinct from the one for depth.
    EXPECT_EQ(ParseJsonBody("{\"a\": ").error, "malformed JSON");
    EXPECT_TRUE(ParseJsonBody("{\"a\": {\"b\": [1, {\"c\": null}]}}").value.has_value());
}

}  // namespace
}  // namespace GameServer
