/*
 * Feeds made-up chapters to VarietyRule::Check and pins down the fault lines it returns. A helper
 * builds chapters that keep the rules, and each test then bends one thing: a design, a backdrop or
 * the stretch length. The expected texts are matched whole in the table of cases, so a change of
 * wording in the rule shows up here too.
 */
#include "tools/levelcheck/VarietyRule.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

/// A chapter of `count` levels cycling through `designs`, with backdrop i of
/// `backdrops` on every level from stretch start i (25 levels each by default).
std::vector<LevelLook> LooksOfChapter(const std::string& folder, int count, int designs,
                                      const std::vector<std::string>& backdrops, int stretch = 25) {
    std::vector<LevelLook> looks;
    for (int level = 1; level <= count; ++level) {
        // Integer division makes the stretches: with 25, levels 1 to 25 give stage 0 and level 26
        // gives 1. The modulo starts the backdrops over when they run out.
        const auto stage = static_cast<std::size_t>((level - 1) / stretch) % backdrops.size();
        looks.push_back({folder, level, "Draw d" + std::to_string(level % designs), backdrops[stage]});
    }
    return looks;
}

}  // namespace

TEST(VarietyRuleTest, VariedChaptersPass) {
    // Levels 76 to 100 show "a" again after "b" and "c", so an earlier backdrop may return within
    // its own chapter.
    auto looks = LooksOfChapter("levels", 100, 15, {"a", "b", "c"});
    // The stretch of 100 keeps "h" on all 25 levels, the longest run allowed.
    const auto other = LooksOfChapter("levelschapterhuman", 25, 16, {"h"}, 100);
    looks.insert(looks.end(), other.begin(), other.end());
    EXPECT_THAT(VarietyRule::Check(looks), IsEmpty());
}

TEST(VarietyRuleTest, EachBrokenRuleIsReportedAtTheLevelThatBreaksIt) {
    struct Case {
        const char* name;
        std::vector<LevelLook> looks;
        const char* fault;
    };
    auto sameDesign = LooksOfChapter("levels", 30, 15, {"a", "b"});
    sameDesign[1].design = sameDesign[15].design = "Draw x";  // on levels 2 and 16, 14 levels apart
    // All five human levels borrow "a", yet one line is expected, at the first of them.
    auto shared = LooksOfChapter("levels", 20, 15, {"a"});
    const auto human = LooksOfChapter("levelschapterhuman", 5, 15, {"a"});
    shared.insert(shared.end(), human.begin(), human.end());
    const Case cases[] = {
        {"repeat within 15", sameDesign,
         "levels/Level16: design \"Draw x\" was shown on level 2, 14 levels before (a design waits 15)"},
        {"one backdrop for 26 levels", LooksOfChapter("levels", 30, 15, {"a", "b"}, 26),
         "levels/Level26: backdrop \"a\" has been shown since level 1 (a new one is due every 25 levels)"},
        {"a chapter borrows the main line's backdrop", shared,
         "levelschapterhuman/Level1: backdrop \"a\" is also chapter levels's (each chapter has its own)"},
    };
    for (const Case& c : cases) EXPECT_THAT(VarietyRule::Check(c.looks), ElementsAre(c.fault)) << c.name;
}

TEST(VarietyRuleTest, ADesignMayComeBackFifteenLevelsLaterAndChaptersAreApart) {
    auto looks = LooksOfChapter("levels", 40, 15, {"a", "b"});
    EXPECT_THAT(VarietyRule::Check(looks), IsEmpty()) << "d1 on levels 1, 16 and 31";
    // The same design in another chapter, at once, is no repeat.
    looks.push_back({"levelschaptercircle", 1, looks.back().design, "c"});
    EXPECT_THAT(VarietyRule::Check(looks), IsEmpty());
    // Moves the look to level 2, so the copy at level 3 repeats its design one level later.
    looks.back().level = 2;
    looks.push_back({"levelschaptercircle", 3, looks.back().design, "c"});
    EXPECT_THAT(VarietyRule::Check(looks), ElementsAre(HasSubstr("levelschaptercircle/Level3: design")));
}
