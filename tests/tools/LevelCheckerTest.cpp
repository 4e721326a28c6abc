/*
 * Runs the level checker against a private copy of the fixture templates and compares the faults
 * it reports with expected text. Each fixture test copies the templates into its own temporary
 * folder, points Engine::Resources there and then calls Check with resource paths such as
 * "good/Draw". The table-driven cases load a good template, change the parsed JSON, write the
 * result under broken/ and expect a single fault holding the given words. The LevelPaths tests
 * need none of that setup, since they ask LevelChecker's static functions for paths and chapters.
 */
#include "tools/levelcheck/LevelChecker.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/World.h"
#include "engine/data/Resources.h"

namespace fs = std::filesystem;
using nlohmann::json;
using ::testing::HasSubstr;

namespace {

/// A content folder made of tests/tools/fixtures, where a case may write
/// its own variant of a good template.
class LevelCheckerTest : public ::testing::Test {
protected:
    // GoogleTest runs this once per suite, and BrokenTemplateTest inherits it, so a full run calls
    // RegisterTypes more than once in the same process. It has to bear the repetition.
    static void SetUpTestSuite() { LevelChecker::RegisterTypes(); }

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Suite and test name together keep the folders of different tests apart.
        std::string name = std::string("levelcheck_") + info->test_suite_name() + "_" + info->name();
        // Names of parameterised tests hold slashes: suite "Cases/BrokenTemplateTest" with test
        // "IsReportedWithItsReason/UnknownField". Left in, they would make nested folders, and
        // TearDown would delete just the innermost one.
        for (char& c : name)
            if (c == '/') c = '_';
        contentDir = fs::temp_directory_path() / name;
        std::error_code ec;
        // Clears what an interrupted run may have left. A folder that does not exist is no error
        // for remove_all.
        fs::remove_all(contentDir, ec);
        fs::create_directories(contentDir);
        // Copying a directory onto an existing one merges its contents, so fixtures/resources/good
        // ends up as contentDir/resources/good, the place ReadGood reads from.
        fs::copy(fs::path(GAME_SOURCE_DIR) / "tests/tools/fixtures", contentDir, fs::copy_options::recursive);
        // The content folder is a process-wide setting, so the old value is kept before it is
        // replaced and TearDown puts it back for the tests that follow.
        previousContent = Engine::Resources::ContentDir();
        Engine::Resources::SetContentDir(contentDir);
    }

    void TearDown() override {
        // Restored before the deletion, so that Resources does not point at a folder that is gone.
        // The error code overload below keeps a failed cleanup from throwing.
        Engine::Resources::SetContentDir(previousContent);
        std::error_code ec;
        fs::remove_all(contentDir, ec);
    }

    // Takes a mode name such as "Draw" and parses resources/good/Draw.json afresh, so a caller may
    // change the result freely. A missing or broken file makes json::parse throw, which fails the
    // test.
    json ReadGood(const std::string& mode) const {
        std::ifstream in(contentDir / "resources" / "good" / (mode + ".json"));
        return json::parse(in);
    }

    // Takes a resource path without extension, as Check does: "broken/TwoRoots" becomes
    // contentDir/resources/broken/TwoRoots.json. The parent folder is created first because an
    // ofstream does not create directories.
    void WriteText(const std::string& resourcePath, const std::string& text) const {
        const fs::path file = contentDir / "resources" / (resourcePath + ".json");
        fs::create_directories(file.parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a caller lets the checker read the file.
        std::ofstream(file) << text;
    }

    // Members are built in declaration order and destroyed in reverse, so the world exists before
    // the checker and outlives it.
    Engine::World world;
    LevelChecker checker;
    fs::path contentDir;
    fs::path previousContent;
};

// Cut is left out of the list because the CutMode case below expects that mode to be reported as
// one that cannot be won.
TEST_F(LevelCheckerTest, GoodTemplateOfEveryCheckedModePasses) {
    for (const char* mode : {"Draw", "Delete", "Search", "Xray", "Drag"}) {
        const CheckReport report = checker.Check(std::string("good/") + mode);
        EXPECT_FALSE(report.Broken()) << mode << ": " << report.Reason();
    }
}

// The reports are ignored here; what counts is that the number of objects is the same after two
// checks in a row as before them.
TEST_F(LevelCheckerTest, CheckingLeavesNothingInTheWorld) {
    const auto before = world.Objects().size();
    checker.Check("good/Delete");
    checker.Check("good/Search");
    EXPECT_EQ(world.Objects().size(), before);
}

// One row of the table. The name serves as test name and as file name under broken/, so it must be
// unique and made of letters, digits and underscores.
struct BrokenCase {
    const char* name;
    const char* base;  // good template the case starts from
    // Receives the parsed good template and edits it in place; it should cause one fault, since
    // the test refuses a report with two.
    std::function<void(json&)> mutate;
    // A part of the expected message, not the whole of it. Rows leave out numbers or trailing
    // words that do not matter to them.
    const char* reason;
};
// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it a
// failure would show the raw bytes of the struct.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

// Pointers into the good templates.
const json::json_pointer LEVEL = "/objects/0/components/0"_json_pointer;
// Children are addressed by position, so reordering a fixture changes what a row edits. Child(2)
// is "/objects/0/children/2": the hint in Draw, pieceA in Delete, itemA in Search and
// posSuccessDrag in Drag.
json::json_pointer Child(int i) { return json::json_pointer("/objects/0/children/" + std::to_string(i)); }

// Messages name nested objects by path, such as "hint/m1", and quote world coordinates rounded to
// two decimals. Moving an object in a good template therefore means working out the expected
// numbers again.
const BrokenCase BROKEN_CASES[] = {
    {"UnknownField", "Draw", [](json& d) { d[LEVEL]["colour"] = "red"; }, "LevelManager has no field \"colour\""},
    {"UnknownType", "Draw", [](json& d) { d[Child(1)]["components"] = json::parse(R"([{"type": "Sparkle"}])"); },
     "unknown component type \"Sparkle\""},
    {"UnknownEnumValue", "Draw", [](json& d) { d[LEVEL]["typeEmoji"] = "Smile"; }, "unknown value \"Smile\""},
    {"BrokenReference", "Draw", [](json& d) { d[LEVEL]["iconSuccess"] = "nowhere"; },
     "broken reference: no object with id \"nowhere\""},
    {"TwoRoots", "Draw", [](json& d) { d["objects"].push_back(d["objects"][0]); }, "exactly one root"},
    {"RootWithoutLevelManager", "Draw", [](json& d) { d[LEVEL] = json::parse(R"({"type": "ItemDrag"})"); },
     "the root \"DrawGood\" carries no LevelManager"},
    {"EmptyQuest", "Drag", [](json& d) { d[LEVEL]["textQuest"] = " "; }, "textQuest is empty"},
    {"TwoLineQuest", "Drag", [](json& d) { d[LEVEL]["textQuest"] = "Give the bone\nto the dog"; },
     "textQuest has more than one line"},
    {"EmojiOutOfRange", "Drag", [](json& d) { d[LEVEL]["typeEmoji"] = 12; }, "typeEmoji 12 is out of range 0..11"},
    {"NoIconSuccess", "Drag", [](json& d) { d[LEVEL].erase("iconSuccess"); }, "iconSuccess is not set"},
    {"NoPosEmoji", "Drag", [](json& d) { d[LEVEL].erase("posEmoji"); }, "posEmoji is not set"},
    {"MissingSprite", "Drag", [](json& d) { d[Child(3)]["components"][1]["sprite"] = "art/levels/nothere.png"; },
     "sprite \"art/levels/nothere.png\" (on \"itemDrag\") is missing"},
    {"CutMode", "Drag", [](json& d) { d[LEVEL]["mode"] = "Cut"; }, "mode Cut cannot be won"},
    {"DrawWithoutMarkers", "Draw", [](json& d) { d[Child(2)].erase("children"); }, "hint has no point markers"},
    {"DrawMarkerWithoutCollider", "Draw", [](json& d) { d[Child(2)]["children"][1].erase("components"); },
     "point marker \"hint/m1\" has no CircleCollider2D"},
    {"DrawWithoutHintInstan", "Draw", [](json& d) { d[LEVEL].erase("hintInstan"); }, "hintInstan is not set"},
    {"EraseWithoutAcceptedPiece", "Delete", [](json& d) { d[Child(2)]["components"][2]["_isAccept"] = false; },
     "no shown ObjectEraser with _isAccept true"},
    {"EraseAcceptedPieceHidden", "Delete", [](json& d) { d[Child(2)]["active"] = false; },
     "no shown ObjectEraser with _isAccept true"},
    {"EraseColliderSmallerThanSprite", "Delete",
     [](json& d) {
         // A brace list of numbers becomes a JSON array. The box stays centred at y = 1, so a
         // height of 1.5 spans 0.25 to 1.75 while the picture spans 0 to 2.
         d[Child(2)]["components"][1]["size"] = {2, 1.5};
     },
     "piece \"pieceA\": collider bounds (-2.00, 0.25)-(0.00, 1.75) differ from the sprite area (-2.00, 0.00)-(0.00, "
     "2.00)"},
    {"EraseColliderIgnoresParentScale", "Delete",
     [](json& d) {
         // The decoy is a child of "pieces", so its box size is in units that the parent's scale
         // also affects, and the message names it by its path.
         d[Child(3)]["children"][0]["components"][1]["size"] = {1, 1};
     },
     "piece \"pieces/decoy\": collider bounds"},
    {"EraseColliderOffset", "Delete",
     [](json& d) {
         // Shifts the box without resizing it, to about -1.95..0.05 against a picture at -2..0.
         // The comparison must therefore be finer than 0.05 units.
         d[Child(2)]["components"][1]["offset"] = {0.05, 0};
     },
     "piece \"pieceA\": collider bounds"},
    // A square turned a quarter keeps its bounds: only the turn is at fault.
    {"ErasePieceRotated", "Delete", [](json& d) { d[Child(2)]["rotation"] = 90; },
     "piece \"pieceA\" is rotated (\"pieceA\" at 90.00 degrees)"},
    {"ErasePieceParentRotated", "Delete", [](json& d) { d[Child(3)]["rotation"] = 90; },
     "piece \"pieces/decoy\" is rotated (\"pieces\" at 90.00 degrees)"},
    {"ErasePieceWithoutCollider", "Delete", [](json& d) { d[Child(2)]["components"].erase(1); },
     "piece \"pieceA\" has no collider"},
    {"ErasePieceMissingPicture", "Delete", [](json& d) { d[Child(2)]["components"][0]["sprite"] = "art/gone.png"; },
     "piece \"pieceA\": sprite \"art/gone.png\" is missing"},
    {"SearchItemWithoutTag", "Search", [](json& d) { d[Child(3)].erase("tag"); },
     "item \"itemB\" is not tagged \"ObjectSearch\""},
    {"SearchItemWithoutCollider", "Search", [](json& d) { d[Child(3)]["components"].erase(1); },
     "item \"itemB\" has no CircleCollider2D"},
    {"SearchItemWithoutItemSearch", "Search", [](json& d) { d[Child(2)]["components"].erase(0); },
     "item \"itemA\" has no ItemSearch"},
    {"SearchFewerSlotsThanItems", "Search", [](json& d) { d[Child(4)]["children"].erase(1); },
     "Destination has 1 slots for 2 items"},
    {"SearchWithoutItems", "Search", [](json& d) { d[LEVEL]["listObjectItem"] = json::array(); },
     "listObjectItem is empty"},
    {"XrayWithoutItem", "Xray", [](json& d) { d[Child(2)]["children"][0].erase("tag"); }, "no X-ray item"},
    {"XrayItemColliderDisabled", "Xray",
     [](json& d) { d[Child(2)]["children"][0]["components"][1]["enabled"] = false; }, "no X-ray item"},
    {"DragTargetOneUnitAway", "Drag",
     [](json& d) {
         // The drag target of this template stands at (1.5, 2), so an item at (1.5, 1) is 1.00
         // away.
         d[Child(3)]["position"] = {1.5, 1};
     },
     "itemDrag starts 1.00 units from posSuccessDrag (needs more than 1.50)"},
    {"DragTargetAtExactlyReach", "Drag",
     [](json& d) {
         // From (1.5, 0.5) to (1.5, 2) is exactly 1.50. The limit itself counts as too close,
         // which pins the comparison to "more than".
         d[Child(3)]["position"] = {1.5, 0.5};
     },
     "itemDrag starts 1.50 units from posSuccessDrag"},
    {"DragWithoutItemDrag", "Drag", [](json& d) { d[Child(3)]["components"].erase(0); },
     "itemDrag \"itemDrag\" has no ItemDrag"},
    {"DragWithoutTarget", "Drag", [](json& d) { d[LEVEL].erase("posSuccessDrag"); }, "posSuccessDrag is not set"},
    // Objects the finger must reach: on screen, of a sane scale, with a collider of some size.
    {"DrawMarkerOffScreen", "Draw",
     [](json& d) {
         d[Child(2)]["children"][1]["position"] = {0, 9};
     },
     "point marker \"hint/m1\" is off screen at (0.00, 9.00)"},
    {"DrawMarkerZeroRadius", "Draw", [](json& d) { d[Child(2)]["children"][1]["components"][0]["radius"] = 0; },
     "point marker \"hint/m1\": its collider has no area (radius 0.00)"},
    {"SearchItemZeroScale", "Search", [](json& d) { d[Child(3)]["scale"] = 0; },
     "item \"itemB\" has scale (0.00, 0.00)"},
    {"SearchItemHugeScale", "Search",
     [](json& d) {
         // One axis out of range is enough, as y keeps the sane scale 1.
         d[Child(3)]["scale"] = {1e30, 1};
     },
     "item \"itemB\" has scale"},
    {"SearchItemNegativeRadius", "Search", [](json& d) { d[Child(3)]["components"][1]["radius"] = -0.3; },
     "item \"itemB\": its collider has no area"},
    {"SearchItemFarAway", "Search",
     [](json& d) {
         // 1e30 still fits a float but its square does not, so the value also tries the screen
         // test with distances that overflow when squared.
         d[Child(2)]["position"] = {1e30, 0};
     },
     "item \"itemA\" is off screen"},
    {"SearchItemColliderHuge", "Search", [](json& d) { d[Child(3)]["components"][1]["radius"] = 40; },
     "item \"itemB\": its collider is 80.00 units across"},
    {"XrayItemOffScreen", "Xray",
     [](json& d) {
         // Child(2) is the parent of the tagged item and carries it along. The lid stays behind,
         // yet the hint fault that would follow from this must not be added to the report.
         d[Child(2)]["position"] = {0, -7};
     },
     "X-ray item"},
    {"EraseBoxNegative", "Delete",
     [](json& d) {
         // Two negative sides multiply to a positive area of 4, so the sides have to be tested one
         // by one.
         d[Child(2)]["components"][1]["size"] = {-2, -2};
     },
     "piece \"pieceA\": its BoxCollider2D size (-2.00, -2.00) is not positive"},
    {"ErasePieceOffScreen", "Delete",
     [](json& d) {
         d[Child(2)]["position"] = {-5, 1};
     },
     "piece \"pieceA\" is off screen"},
    {"DragItemOffScreen", "Drag",
     [](json& d) {
         // The item is still about 3.20 units from the target at (1.5, 2), so the distance rule
         // holds and the screen rule alone is broken.
         d[Child(3)]["position"] = {4, 0};
     },
     "itemDrag \"itemDrag\" is off screen at (4.00, 0.00)"},
    {"DragTargetOffScreen", "Drag",
     [](json& d) {
         d[Child(2)]["position"] = {0, 100};
     },
     "posSuccessDrag \"posSuccessDrag\" is off screen"},
    // A paid hint shows something, in every mode (drag: DragWithoutTarget above).
    {"HintDrawSinglePoint", "Draw", [](json& d) { d[Child(2)]["children"].erase(1); },
     "the draw hint pulses a single point"},
    {"HintDrawPointsOnOneSpot", "Draw",
     [](json& d) {
         // Marker 0 already stands at (-2, 0). There are still two markers, so the single-point
         // fault does not apply.
         d[Child(2)]["children"][1]["position"] = {-2, 0};
     },
     "the draw hint's points 0 and 1 lie on one spot"},
    {"HintEraseWithoutMarker", "Delete", [](json& d) { d[Child(2)]["components"][2].erase("hintObject"); },
     "no accepted piece carries a hint marker"},
    {"HintEraseMarkerBesideTheCover", "Delete",
     [](json& d) {
         // A child's position is relative to its parent: the marker goes 1.5 to the right of
         // pieceA's centre, while the piece ends 1 unit from it.
         d[Child(2)]["children"][0]["position"] = {1.5, 0};
     },
     "the hint marker \"hintA\" of \"pieceA\" lies outside that piece"},
    {"HintEraseMarkerWithoutAnimator", "Delete",
     [](json& d) { d[Child(2)]["children"][0]["components"][1].erase("_anim"); },
     "the hint marker \"hintA\" of \"pieceA\" has no animator"},
    {"HintEraseMarkerWithoutPicture", "Delete", [](json& d) { d[Child(2)]["children"][0].erase("children"); },
     "the hint marker \"hintA\" of \"pieceA\" has no picture"},
    {"HintEraseMarkerLeftOnTheWinScreen", "Delete", [](json& d) { d[LEVEL].erase("listObjectRemove"); },
     "the hint marker \"hintA\" of \"pieceA\" is not hidden by the win"},
    {"HintSearchFirstItemWithoutPicture", "Search", [](json& d) { d[Child(2)]["components"].erase(2); },
     "the search hint blinks the first item \"itemA\", which has no picture"},
    {"HintXrayNothingToBlink", "Xray", [](json& d) { d[LEVEL]["listObjectRemove_Xray"] = json::array(); },
     "listObjectRemove_Xray has no first entry"},
    {"HintXrayBlinksAnEmptyBox", "Xray",
     [](json& d) {
         // This spot is still on screen, so the fault is that the lid no longer covers the item,
         // unlike the next case.
         d[Child(4)]["position"] = {2.5, -2};
     },
     "the X-ray hint blinks \"lid\", which does not hold the X-ray item"},
    {"HintXrayBlinksOffScreen", "Xray",
     [](json& d) {
         d[Child(4)]["position"] = {0, 8};
     },
     "the X-ray hint blinks \"lid\", which is off screen"},
    // The win tick on or beside what was found, above the glasses.
    {"MarkWithoutTickPicture", "Drag", [](json& d) { d[Child(0)].erase("children"); },
     "iconSuccess shows no tick picture"},
    {"MarkXrayTickUnderTheGlass", "Xray",
     [](json& d) { d[Child(0)]["children"][0]["components"][0]["sortingOrder"] = 40; },
     "the win tick \"tick\" has sorting order 40, under the glasses (50)"},
    {"MarkSearchTickAtTheTemplateSpot", "Search",
     [](json& d) {
         // The tick sits 0.72 right of and 0.72 above its parent, which gives (0.72, 0.22) in the
         // message.
         d[Child(0)]["position"] = {0, -0.5};
     },
     "the win tick at (0.72, 0.22) is 4.23 units from the slot the last item lands in"},
    {"MarkXrayTickAwayFromTheItem", "Xray",
     [](json& d) {
         // The same 0.72 offset turns (2, 2) into (2.72, 2.72).
         d[Child(3)]["position"] = {2, 2};
     },
     "the win tick at (2.72, 2.72) is 3.85 units from the X-ray item"},
    {"MarkEraseTickAwayFromTheCover", "Delete",
     [](json& d) {
         d[Child(0)]["position"] = {2, -3};
     },
     "units from an accepted piece"},
    {"MarkDragBadgeAwayFromTheTarget", "Drag",
     [](json& d) {
         // The win places the icon on the target at (1.5, 2), and the tick's own offset is added:
         // (-1, 0). The distance is the root of 2.5² + 2², or 3.20.
         d[Child(0)]["children"][0]["position"] = {-2.5, -2};
     },
     "the win tick at (-1.00, 0.00) is 3.20 units from the drag target"},
    {"MarkTickOffScreen", "Drag",
     [](json& d) {
         // Again from (1.5, 2): adding (3, 0) gives (4.5, 2).
         d[Child(0)]["children"][0]["position"] = {3, 0};
     },
     "the win tick is off screen at (4.50, 2.00)"},
};

// Deriving from the fixture gives each row its own fresh content folder, so one row's broken file
// is never seen by another.
class BrokenTemplateTest : public LevelCheckerTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenTemplateTest, IsReportedWithItsReason) {
    const BrokenCase& c = GetParam();
    json document = ReadGood(c.base);
    c.mutate(document);
    const std::string path = std::string("broken/") + c.name;
    WriteText(path, document.dump(1));

    const CheckReport report = checker.Check(path);
    // Exactly the one fault the case made, so a check cannot fire for the wrong reason.
    ASSERT_EQ(report.problems.size(), 1u) << report.Reason();
    // Index 0 is valid here because the ASSERT above leaves the test on any count other than one.
    EXPECT_THAT(report.problems[0], HasSubstr(c.reason));
}

// The last argument names each test after its row, so a filter can pick ".../EmptyQuest"; the
// default would be a bare index that shifts whenever a row is inserted.
INSTANTIATE_TEST_SUITE_P(Cases, BrokenTemplateTest, ::testing::ValuesIn(BROKEN_CASES),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(LevelCheckerTest, MissingAndMalformedFilesAreReportedWithTheirFile) {
    const CheckReport missing = checker.Check("levels/Level9");
    // Reason holds just the fault, while Line puts the resource path and the full file name in
    // front of it.
    EXPECT_EQ(missing.Reason(), "not found");
    EXPECT_EQ(missing.Line(),
              "levels/Level9 (" + (contentDir / "resources/levels/Level9.json").string() + "): not found");

    // The text stops in the middle of an object, so the parser runs out of input.
    WriteText("broken/Malformed", R"({"objects": [ {"name": "x", )");
    EXPECT_THAT(checker.Check("broken/Malformed").Reason(), HasSubstr("malformed JSON"));

    // No such file was written either, yet the reason is not "not found": a path that climbs out
    // is refused for its form.
    EXPECT_EQ(checker.Check("../outside").Reason(), "not a resource path inside the content folder");
}

// The checker goes on after the first fault. Reason joins the faults with "; " in the order they
// were found, and -1 covers the lower end of the emoji range, where EmojiOutOfRange uses 12 for
// the upper.
TEST_F(LevelCheckerTest, EveryFaultOfATemplateIsOnItsOneLine) {
    json document = ReadGood("Drag");
    document[LEVEL]["textQuest"] = "";
    document[LEVEL]["typeEmoji"] = -1;
    WriteText("broken/Twice", document.dump());

    const CheckReport report = checker.Check("broken/Twice");
    EXPECT_EQ(report.Reason(), "textQuest is empty; typeEmoji -1 is out of range 0..11");
}

TEST(LevelPaths, CoverEveryLevelTheGameCanAskFor) {
    const auto all = LevelChecker::AllLevelPaths();
    // The main folder's 600 levels come first, so Level600 has index 599 and 120 chapter levels
    // remain. The size is asserted first because the lines below index into the list.
    ASSERT_EQ(all.size(), 720u);
    EXPECT_EQ(all.front(), "levels/Level1");
    EXPECT_EQ(all[599], "levels/Level600");
    EXPECT_EQ(all.back(), "levelschapteraround/Level20");
    EXPECT_EQ(LevelChecker::LevelPaths(Chapter::Circle)[2], "levelschaptercircle/Level3");
    EXPECT_EQ(LevelChecker::LevelPaths(Chapter::Cheating).size(), 50u);
}

// The enumerator's name, the folder name and other letter cases lead to the same chapter, and the
// main "levels" folder belongs to Max. An unknown name yields an empty optional instead of a
// default chapter.
TEST(LevelPaths, ChapterIsFoundByAnyOfItsNames) {
    EXPECT_EQ(LevelChecker::FindChapter("Human"), Chapter::Human);
    EXPECT_EQ(LevelChecker::FindChapter("levelschapterhuman"), Chapter::Human);
    EXPECT_EQ(LevelChecker::FindChapter("human"), Chapter::Human);
    EXPECT_EQ(LevelChecker::FindChapter("levels"), Chapter::Max);
    EXPECT_EQ(LevelChecker::FindChapter("MAX"), Chapter::Max);
    EXPECT_EQ(LevelChecker::FindChapter("moon"), std::nullopt);
}

}  // namespace

TEST_F(LevelCheckerTest, DeeplyNestedTemplateIsReportedWithoutOverflowingTheStack) {
    std::string text = R"({"objects": [)";
    // Far above the limit of 128. Each step opens an object and an array, and the second loop
    // closes them all, so the text is well-formed and depth is its one fault.
    constexpr int DEPTH = 12000;
    for (int i = 0; i < DEPTH; ++i) text += R"({"name": "n", "children": [)";
    for (int i = 0; i < DEPTH; ++i) text += "]}";
    WriteText("broken/Deep", text + "]}");
    EXPECT_THAT(checker.Check("broken/Deep").Reason(), HasSubstr("nested deeper than 128 levels"));
}
