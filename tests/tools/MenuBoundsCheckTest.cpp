/*
 * Tests the check that compares the level bounds on the menu's chapter buttons with the chapter
 * table. The shipped menu must pass, and small menus written to the temporary folder show that a
 * wrong bound and a missing button each give exactly one problem.
 */
#include "tools/levelcheck/MenuBoundsCheck.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

TEST(MenuBoundsCheck, TheShippedMenuAgreesWithTheChapterTable) {
    EXPECT_THAT(MenuBoundsCheck::Check(std::filesystem::path(GAME_SOURCE_DIR) / "content/scenes/Menu1.json"),
                IsEmpty());
}

// A menu with the four buttons, one bound changed or one button missing.
std::filesystem::path WriteMenu(int cheatingMax, bool withAround) {
    nlohmann::json children = nlohmann::json::array();
    // The doubled braces matter: the inner list of pairs becomes an object and the outer one an
    // array holding it, so "components" is a list of one.
    auto button = [](const char* chapter, int levelMax) {
        return nlohmann::json{
            {"name", chapter},
            {"components", {{{"type", "ChapterItem"}, {"chapter", chapter}, {"levelMax", levelMax}}}}};
    };
    children.push_back(button("Cheating", cheatingMax));
    children.push_back(button("Human", 26));
    children.push_back(button("Circle", 26));
    if (withAround) children.push_back(button("Around", 21));
    // Both arguments go into the name, giving menu_bounds_51a, menu_bounds_50a and menu_bounds_51,
    // so the three menus can exist side by side until the test removes them.
    const auto file = std::filesystem::temp_directory_path() /
                      ("menu_bounds_" + std::to_string(cheatingMax) + (withAround ? "a" : "") + ".json");
    std::ofstream(file) << nlohmann::json{{"objects", {{{"name", "Canvas"}, {"children", children}}}}}.dump();
    return file;
}

TEST(MenuBoundsCheck, AWrongBoundOrAMissingButtonIsReported) {
    const auto good = WriteMenu(51, true);
    EXPECT_THAT(MenuBoundsCheck::Check(good), IsEmpty());
    const auto wrong = WriteMenu(50, true);
    // ElementsAre with one matcher also demands that the three correct buttons add no problem.
    EXPECT_THAT(MenuBoundsCheck::Check(wrong), ElementsAre(HasSubstr("chapter Cheating shows complete at 50")));
    const auto missing = WriteMenu(51, false);
    EXPECT_THAT(MenuBoundsCheck::Check(missing), ElementsAre(HasSubstr("chapter Around has 0 buttons")));
    for (const auto& f : {good, wrong, missing}) std::filesystem::remove(f);
}

}  // namespace
