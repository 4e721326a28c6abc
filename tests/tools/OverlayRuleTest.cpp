/*
 * Checks that things the player touches are not hidden under a level's tutorial overlay. Each test
 * gets a temporary content folder with links to the real scenes and animations and copies of some
 * main levels. A case moves an object in a copied level, runs LevelChecker on it through Problems
 * and searches the joined faults for the overlay and the object.
 */
#include "tools/levelcheck/OverlayRule.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/World.h"
#include "engine/data/Resources.h"
#include "tools/levelcheck/LevelChecker.h"

namespace fs = std::filesystem;
using nlohmann::json;
using ::testing::HasSubstr;

namespace {

/// The real gameplay scene and tutorial levels, in a folder where a case may
/// move one of the level's things under its overlay.
class OverlayRuleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LevelChecker::RegisterTypes(); }
    void SetUp() override {
        const fs::path real = fs::path(GAME_SOURCE_DIR) / "content";
        // The process id keeps parallel runs of the same test out of each other's folder.
        contentDir = fs::temp_directory_path() /
                     ("overlay_rule_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                      "_" + std::to_string(::getpid()));
        std::error_code ec;
        fs::remove_all(contentDir, ec);
        fs::create_directories(contentDir / "resources" / "levels");
        // Linked because the tests only read them. remove_all deletes the link itself and does not
        // follow it into the real folder.
        fs::create_directory_symlink(real / "scenes", contentDir / "scenes");
        fs::create_directory_symlink(real / "resources" / "anim", contentDir / "resources" / "anim");
        for (int level : {1, 2, 4, 5, 6, 7, 9, 10, 13}) {
            const std::string file = "Level" + std::to_string(level) + ".json";
            // Copied, not linked: Move writes to these files, and through a link it would change
            // the real level.
            fs::copy_file(real / "resources" / "levels" / file, contentDir / "resources" / "levels" / file);
        }
        previous = Engine::Resources::ContentDir();
        Engine::Resources::SetContentDir(contentDir);
    }
    void TearDown() override {
        // Restored before the folder is deleted, so Resources is not left pointing at it.
        Engine::Resources::SetContentDir(previous);
        std::error_code ec;
        fs::remove_all(contentDir, ec);
    }
    /// Moves the named child of the level's root to (x, y).
    void Move(int level, const std::string& name, double x, double y) {
        const fs::path file = contentDir / "resources" / "levels" / ("Level" + std::to_string(level) + ".json");
        // The last two arguments keep exceptions on and let the parser skip comments in the level
        // file; writing the document back drops those comments. The input stream closes with this
        // statement, before the file is reopened for writing.
        json doc = json::parse(std::ifstream(file), nullptr, true, true);
        for (json& child : doc["objects"][0]["children"])
            if (child["name"] == name) child["position"] = json::array({x, y, 0});
        std::ofstream(file) << doc.dump(1);
    }
    // Puts each fault on its own line. An empty string therefore means no fault of any kind, not
    // just none about overlays.
    std::string Problems(int level) {
        const CheckReport report = checker.Check("levels/Level" + std::to_string(level));
        std::string all;
        for (const std::string& p : report.problems) all += p + "\n";
        return all;
    }

    Engine::World world;
    LevelChecker checker;
    fs::path contentDir, previous;
};

TEST_F(OverlayRuleTest, TheShippedTutorialLevelsKeepTheirOverlaysClear) {
    for (int level : {1, 2, 4, 5, 6, 9, 10, 13}) EXPECT_EQ(Problems(level), "") << "level " << level;
}

TEST_F(OverlayRuleTest, AnythingThePlayerTouchesUnderABubbleIsReported) {
    // Overlay names do not follow the level numbers: level 6 shows tutorial_lv8, level 5
    // tutorial_lv7 and level 4 tutorial_lv3.
    const struct {
        int level;
        const char* object;
        double x, y;
        const char* overlay;
        const char* thing;
    } cases[] = {
        {6, "cover0", -1.51, 0.97, "tutorial_lv8", "erasable piece \"cover0\""},
        {5, "decoy0", -1.69, 1.8, "tutorial_lv7", "erasable piece \"decoy0\""},
        {4, "cover0", 0.0, 1.6, "tutorial_lv3", "erasable piece \"cover0\""},
        {2, "itemDrag", 0.5, 1.9, "tutorial_drag", "drag item \"itemDrag\""},
        {2, "posSuccessDrag", -0.5, 1.7, "tutorial_drag", "drag target \"posSuccessDrag\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.object);
        // Moves add up within this test. When the level 2 target is moved, itemDrag is still at
        // (0.5, 1.9), about 1.02 units away and so under the 1.50 minimum; other faults may
        // appear, which is why the checks below look for substrings.
        Move(c.level, c.object, c.x, c.y);
        const std::string problems = Problems(c.level);
        EXPECT_THAT(problems, HasSubstr(std::string("tutorial overlay \"") + c.overlay));
        EXPECT_THAT(problems, HasSubstr(c.thing));
    }
}

TEST_F(OverlayRuleTest, PointsUnderTheDrawBubbleAreReportedAndOtherLevelsAreNotAsked) {
    // Level 1's markers live under "hint"; put the first one under the bubble.
    const fs::path file = contentDir / "resources" / "levels" / "Level1.json";
    // Edited by hand because Move looks only at the root's direct children, and the marker is one
    // step deeper.
    json doc = json::parse(std::ifstream(file), nullptr, true, true);
    for (json& child : doc["objects"][0]["children"])
        if (child["name"] == "hint") child["children"][0]["position"] = json::array({-1.3, 1.6, 0});
    std::ofstream(file) << doc.dump(1);
    EXPECT_THAT(Problems(1), HasSubstr("covers point \"marker0\""));

    // Level 7 shows no overlay: the same placement is fine there.
    Move(7, "cover0", 0.0, 1.6);
    // Other faults are allowed here, as moving the cover may cause some; only the overlay message
    // must be absent.
    EXPECT_THAT(Problems(7), ::testing::Not(HasSubstr("tutorial overlay")));
    EXPECT_EQ(OverlayRule::OverlayFor("levels/Level13"), "tutorial_lv13");
    // The folder counts, not just the number: the main Level4 has an overlay, the chapter's Level4
    // yields an empty result.
    EXPECT_FALSE(OverlayRule::OverlayFor("levelschapterhuman/Level4"));
}

}  // namespace
