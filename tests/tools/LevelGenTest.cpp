/*
 * Follows levels from plan text to finished JSON: parsing plan lines, making the default plan from
 * the design catalog and building each generated entry. The parser test writes small plans to a
 * temporary file, while the others read the real content folder. The builder test builds the
 * entries of plan.txt twice, compares the two documents and then measures object positions in
 * them. Authored entries carry no generated content, so the loops skip them where mode, difficulty
 * or layout is checked.
 */
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "tools/levelgen/ArtCatalog.h"
#include "tools/levelgen/DesignCatalog.h"
#include "tools/levelgen/LevelBuilder.h"
#include "tools/levelgen/LevelPlan.h"

namespace fs = std::filesystem;

namespace {

// The project's own content, not a copy: an edit to designs.json or plan.txt can make these tests
// fail.
const fs::path CONTENT = fs::path(GAME_SOURCE_DIR) / "content";

fs::path WritePlan(const std::string& text) {
    // The seed stays the same during a run, so each call overwrites the previous plan. A plan must
    // be loaded before the next one is written, as the callers here do.
    const fs::path file = fs::temp_directory_path() /
                          ("plan_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".txt");
    std::ofstream(file) << text;
    return file;
}

struct World2 {
    double x, y;
};
// Reads x and y and leaves out any further coordinate. at() throws when there is no position, so
// an object missing from a level fails the test instead of counting as (0, 0).
World2 PositionOf(const nlohmann::ordered_json& node) {
    const auto& p = node.at("position");
    return {p[0].get<double>(), p[1].get<double>()};
}

}  // namespace

TEST(LevelPlanTest, RejectsMalformedLinesWithTheirNumber) {
    struct Case {
        const char* text;
        const char* reason;
    };
    const Case cases[] = {
        {"levels\n", ":1: expected \"folder level"},
        {"# note\nlevels 0 Draw fence_sheep 1 5\n", ":2: expected \"folder level"},
        {"levels 2 Draw fence_sheep 7 5\n", ":1: expected \"folder level mode design difficulty(1-6)"},
        {"levels 2 Draw fence_sheep 1\n", ":1: expected"},
        {"levels 2 Draw fence_sheep 1 -4\n", ":1: expected"},
        {"levels 2 Drag bone_dog 1 5 sparkles\n", ":1: unknown flag \"sparkles\""},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that text from an earlier case cannot satisfy the search
        // below.
        std::string error;
        EXPECT_FALSE(LevelPlan::Load(WritePlan(c.text), error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " gave " << error;
    }
    std::string error;
    // Both valid forms: an authored line needs only folder and level, a generated one also mode,
    // design, a difficulty that may be fractional, a seed and optional flags.
    auto plan = LevelPlan::Load(WritePlan("levels 4 authored\nlevels 18 Drag carrot_rabbit 3.4 77 character\n"), error);
    ASSERT_TRUE(plan) << error;
    ASSERT_EQ(plan->entries.size(), 2u);
    EXPECT_TRUE(plan->entries[0].authored);
    EXPECT_TRUE(plan->entries[1].character);
    EXPECT_EQ(plan->entries[1].seed, 77u);
    EXPECT_DOUBLE_EQ(plan->entries[1].difficulty, 3.4);
}

TEST(LevelPlanTest, DefaultPlanCoversEveryLevelAndMixesModes) {
    std::string error;
    auto designs = DesignCatalog::Load(CONTENT / "levels" / "designs.json", error);
    ASSERT_TRUE(designs) << error;
    const LevelPlan plan = LevelPlan::MakeDefault(*designs);
    ASSERT_EQ(plan.entries.size(), 720u);
    std::string previous, folder;
    for (const PlanEntry& e : plan.entries) {
        // Neighbours are compared within one folder. An authored level breaks the chain as well,
        // since its entry gives no mode to compare with.
        if (e.folder != folder) previous.clear();
        folder = e.folder;
        if (e.authored) {
            previous.clear();
            continue;
        }
        EXPECT_NE(e.mode, previous) << e.folder << " " << e.level << " repeats the mode of the level before";
        // "levelschapter" has 13 letters, so substr(13) turns "levelschapterhuman" into "human";
        // the main folder is looked up as "max".
        EXPECT_NE(designs->Find(e.folder == "levels" ? "max" : e.folder.substr(13), e.mode, e.design), nullptr)
            << e.folder << " " << e.level;
        previous = e.mode;
    }
    // Same rules, same plan.
    EXPECT_EQ(LevelPlan::MakeDefault(*designs).entries.back().seed, plan.entries.back().seed);
}

TEST(LevelPlanTest, DefaultPlanKeepsDesignsApartAndRaisesDifficultyLevelByLevel) {
    std::string error;
    auto designs = DesignCatalog::Load(CONTENT / "levels" / "designs.json", error);
    ASSERT_TRUE(designs) << error;
    const LevelPlan plan = LevelPlan::MakeDefault(*designs);
    std::map<std::string, std::map<std::string, int>> lastShown;  // folder -> "mode design" -> level
    std::map<std::string, double> previous;                       // folder -> difficulty of the last generated level
    for (const PlanEntry& e : plan.entries) {
        const std::string where = e.folder + " " + std::to_string(e.level);
        // Authored levels take part in the spacing rule through AuthoredDesign, which may return
        // an empty string; such a level is passed over. The key joins mode and design, so one
        // design name under two modes counts as two.
        const std::string design = e.authored ? LevelPlan::AuthoredDesign(e.level) : e.mode + " " + e.design;
        if (!design.empty()) {
            auto& shown = lastShown[e.folder];
            if (auto it = shown.find(design); it != shown.end()) {
                EXPECT_GE(e.level - it->second, LevelPlan::DESIGN_GAP) << where << " repeats " << design;
            }
            // Stored after the comparison, so each level is measured against the last earlier
            // showing.
            shown[design] = e.level;
        }
        // From here on only generated levels count: difficulty is compared across an authored
        // level as if it were not there.
        if (e.authored) continue;
        if (auto it = previous.find(e.folder); it != previous.end()) {
            EXPECT_GE(e.difficulty, it->second) << where;
            EXPECT_LE(e.difficulty - it->second, 0.25) << where << ": a step, not a slope";
        }
        previous[e.folder] = e.difficulty;
    }
    // The last generated main level reaches 6, the top of the range 1 to 6 that the parser
    // accepts.
    EXPECT_EQ(previous["levels"], 6.0);
}

// Every level of the committed plan, built as the game gets it: the same
// line yields the same file, and every position a player needs is reachable
// without touching the HUD or the bottom buttons.
TEST(LevelBuilderTest, CommittedPlanBuildsReachableDeterministicLevels) {
    std::string error;
    auto designs = DesignCatalog::Load(CONTENT / "levels" / "designs.json", error);
    ASSERT_TRUE(designs) << error;
    auto plan = LevelPlan::Load(CONTENT / "levels" / "plan.txt", error);
    ASSERT_TRUE(plan) << error;
    ArtCatalog art(CONTENT);
    LevelBuilder builder(*designs, art);
    // A second instance fed the same entries, so equality cannot come from one builder handing
    // back a document it had kept.
    LevelBuilder again(*designs, art);
    std::map<std::string, std::string> themes;
    // A plan entry knows its folder but not the theme that Build asks for.
    for (const PlanChapter& c : LevelPlan::Chapters()) themes[c.folder] = c.theme;

    for (const PlanEntry& e : plan->entries) {
        if (e.authored) continue;
        const std::string where = e.folder + "/Level" + std::to_string(e.level);
        auto doc = builder.Build(e, themes[e.folder], error);
        // Build reports failure through a null document and the error text, so this must come
        // before the document is indexed.
        ASSERT_FALSE(doc.is_null()) << where << ": " << error;
        ASSERT_EQ(doc, again.Build(e, themes[e.folder], error)) << where;
        const auto& root = doc["objects"][0];
        const auto& manager = root["components"][0];
        // Looking up an absent name inserts a null value: PositionOf then throws, and the hint's
        // child count comes out as 0, so a missing object cannot pass.
        std::map<std::string, nlohmann::ordered_json> byName;
        for (const auto& child : root["children"]) byName[child["name"].get<std::string>()] = child;

        if (e.mode == "Drag") {
            const World2 item = PositionOf(byName["itemDrag"]);
            const World2 target = PositionOf(byName["posSuccessDrag"]);
            // Stricter than the level checker, which asks for more than 1.50. The check below
            // allows item and target down to y = -3.3.
            EXPECT_GT(std::hypot(item.x - target.x, item.y - target.y), 2.0) << where;
            // The finger holds the item 0.5 below it.
            for (World2 p : {item, target}) EXPECT_GE(p.y - 0.5, -3.8) << where;
        }
        if (e.mode == "Search" || e.mode == "Xray") {
            for (const auto& [name, child] : byName) {
                // Children without a tag get the empty default and are skipped.
                if (child.value("tag", "") != "ObjectSearch") continue;
                const World2 p = PositionOf(child);
                // Not found by the resting glass, and the finger that finds it stays on screen above the buttons.
                EXPECT_GT(std::hypot(p.x - 1.84, p.y + 2.84), 0.8) << where << " " << name;
                // The finger sits below and to the right of what the glass shows. In Search an
                // item at (2, -2) puts it at (3.06, -3.26), which passes; the limits allow items
                // up to x = 2.44 and down to y = -2.59. Xray's smaller offset allows 3.44 and
                // -2.99.
                const World2 finger =
                    e.mode == "Search" ? World2{p.x + 1.06, p.y - 1.26} : World2{p.x + 0.06, p.y - 0.86};
                EXPECT_LE(finger.x, 3.5) << where << " " << name;
                EXPECT_GE(finger.y, -3.85) << where << " " << name;
            }
        }
        if (e.mode == "Draw") {
            // One more than the two points the checker's own fixture gets by with.
            EXPECT_GE(byName["hint"]["children"].size(), 3u) << where;
        }
        EXPECT_FALSE(manager["textQuest"].get<std::string>().empty()) << where;
    }
}
