// The shown-entry table against std::unordered_map: random inserts,
// overwrites and erases on few distinct keys (long probe runs that wrap
// around the end, so the backward shift of an erase is exercised), growth
// and clearing.
#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

#include "server/leaderboard/ShownEntryTable.h"

namespace GameServer {
namespace {

// Folds a key into one integer for the reference map: list in the low bits, game from bit 8, id
// from bit 20. Keys stay distinct while list is below 256 and game below 4096; here they reach 1
// and 2. Id 5, game 2, list 1 gives 5 * 1048576 + 2 * 256 + 1 = 5243393.
std::uint64_t Packed(const ShownEntryTable::Key& key) {
    return static_cast<std::uint64_t>(key.id) << 20 | static_cast<std::uint64_t>(key.game) << 8 | key.list;
}

TEST(ShownEntryTableTest, AgreesWithAMapThroughInsertsErasesGrowthAndClears) {
    // A fixed seed, so a failing step number can be reached again.
    std::mt19937 random(7);
    // With 3 games and 2 lists these make 240, 4200 and 30000 possible keys: the first is
    // overwritten and erased over and over, the last leaves room to grow.
    for (int keySpace : {40, 700, 5000}) {
        ShownEntryTable table;
        std::unordered_map<std::uint64_t, std::int64_t> reference;
        for (int step = 0; step < 60000; ++step) {
            ShownEntryTable::Key key{static_cast<GameId>(random() % 3), static_cast<PlayerId>(random() % keySpace),
                                     static_cast<std::uint32_t>(random() % 2)};
            int op = static_cast<int>(random() % 10);
            if (op < 5) {
                ScoreEntry entry;
                // The step serves as the score, so a value left over from before an overwrite
                // shows as a different number.
                entry.score = step;
                auto row = std::make_shared<ShownRow>(entry, Player{});
                bool added = table.InsertOrAssign(key, ShownEntryTable::Value{row, {}});
                EXPECT_EQ(added, !reference.contains(Packed(key)));
                reference[Packed(key)] = step;
            } else if (op < 8) {
                table.Erase(key);
                // Reached when op is 8 or 9, so steps 19999, 39999 and 59999 clear with a chance
                // of one in five.
                reference.erase(Packed(key));
            } else if (step % 20000 == 19999) {
                table.Clear();
                reference.clear();
            }
            const auto* found = table.Find(key);
            auto expected = reference.find(Packed(key));
            // Fatal on purpose: past this line a non-null found means that expected points at an
            // element and may be read.
            ASSERT_EQ(found != nullptr, expected != reference.end()) << "step " << step;
            if (found) {
                EXPECT_EQ(found->row->entry.score, expected->second);
            }
            ASSERT_EQ(table.Size(), reference.size());
        }
        // Every key still agrees, not only the last one touched.
        for (GameId game = 0; game < 3; ++game)
            for (PlayerId id = 0; id < keySpace; ++id)
                for (std::uint32_t list = 0; list < 2; ++list) {
                    ShownEntryTable::Key key{game, id, list};
                    auto expected = reference.find(Packed(key));
                    const auto* found = table.Find(key);
                    ASSERT_EQ(found != nullptr, expected != reference.end());
                    if (found) {
                        EXPECT_EQ(found->row->entry.score, expected->second);
                    }
                }
    }
}

}  // namespace
}  // namespace GameServer
