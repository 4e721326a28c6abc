/*
 * Plays the fixture levels through Autoplay and checks the outcome from three sides: the driver's
 * results, the game's own state and saved progress, and the files of the contact sheet. Tests that
 * loop over cases build a new world for each one, so no case starts in the scene where the last
 * one stopped.
 */
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/EngineSetup.h"
#include "engine/core/Shown.h"
#include "engine/settings/PlayerPrefs.h"
#include "shell/GamePlayManager.h"
#include "tests/app/AutoplayFixture.h"

namespace fs = std::filesystem;

namespace {
class AutoplayTest : public AutoplayFixture {
protected:
    void FreshWorld() {
        // Destroys the old world before the next is constructed; assigning straight away would
        // have both alive for a moment.
        world.reset();
        world = std::make_unique<Engine::World>();
        Engine::AddEngineModules(*world, true);
    }
};

// A missing file reads as empty text, so the checks on its content fail instead of throwing.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
}  // namespace

TEST_F(AutoplayTest, EachModeIsWonByTouchesAlone) {
    const struct {
        int level;
        const char* mode;
    } cases[] = {{DRAW, "draw"}, {ERASE, "erase"}, {SEARCH, "search"}, {DRAG, "drag"}, {XRAY, "x-ray"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        FreshWorld();
        // From and to are equal, so the run covers one level and must give exactly one result.
        const auto autoplay = Play(Request(c.level, c.level));
        ASSERT_TRUE(autoplay->Finished());
        EXPECT_EQ(autoplay->ExitCode(), 0) << autoplay->Failure();
        ASSERT_EQ(autoplay->Results().size(), 1u);
        const LevelResult& r = autoplay->Results().front();
        EXPECT_EQ(r.path, "levels/Level" + std::to_string(c.level));
        EXPECT_GT(r.gameSecondsToWin, 0.0);
        EXPECT_LT(r.gameSecondsToWin, 10.0);
        EXPECT_LT(r.switchMs, 0.0);  // the first level has no switch
        // The game itself recorded the win: progress points at the next level.
        ASSERT_NE(GamePlayManager::Instance, nullptr);
        EXPECT_EQ(GamePlayManager::Instance->gameState, GameState::Win);
        EXPECT_EQ(Engine::PlayerPrefs::GetInt("mLevelMax", 0), c.level + 1);
    }
}

TEST_F(AutoplayTest, ConsecutiveLevelsAreReachedThroughTheNextButton) {
    const auto autoplay = Play(Request(DRAW, XRAY));
    EXPECT_EQ(autoplay->ExitCode(), 0) << autoplay->Failure();
    const auto& results = autoplay->Results();
    ASSERT_EQ(results.size(), 5u);
    // Levels 1 to 5 give five results in order. The first was not reached from another level, so
    // only the later ones must have a switch time.
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i].level, static_cast<int>(i) + DRAW);
        EXPECT_GT(results[i].rssKiB, 0);
        if (i > 0) {
            EXPECT_GE(results[i].switchMs, 0.0) << results[i].path;
        }
    }
    // It stops after the last requested level: Next is offered but not taken.
    ASSERT_NE(GamePlayManager::Instance, nullptr);
    EXPECT_TRUE(Engine::IsShown(GamePlayManager::Instance->btnNext));
    // The game already counts level 6 as current after the win on 5, though Next was never
    // pressed.
    EXPECT_EQ(GamePlayManager::Instance->currentLevel, XRAY + 1);
}

TEST_F(AutoplayTest, ALevelNotWonWithinSixtyGameSecondsStopsTheRun) {
    // `won` is the number of levels finished before the failure: X-ray to cut wins level 5, then
    // gets stuck on 6.
    const struct {
        int from, to;
        std::size_t won;
        const char* failure;
    } cases[] = {
        {CUT, CUT, 0, "autoplay: levels/Level6 not won within 60 s"},
        {XRAY, CUT, 1, "autoplay: levels/Level6 not won within 60 s"},
        {MISSING, MISSING, 0, "autoplay: levels/Level7 not won within 60 s"},  // no template at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure + std::to_string(c.from));
        FreshWorld();
        // 200 s is well above one quick win plus the 60 s limit, so it is the driver that gives
        // up, not Play's own time limit.
        const auto autoplay = Play(Request(c.from, c.to), 200.0);
        ASSERT_TRUE(autoplay->Finished());
        EXPECT_EQ(autoplay->ExitCode(), 1);
        EXPECT_EQ(autoplay->Failure(), c.failure);
        EXPECT_EQ(autoplay->Results().size(), c.won);
        // Given up once 60 s have passed since the level (or the wait for it) began, not much later.
        const double started = c.won == 0 ? 0.0 : autoplay->Results().back().gameSecondsToWin;
        EXPECT_GE(world->GameTime(), 60.0);
        EXPECT_LT(world->GameTime(), 60.0 + started + 3.0);
    }
}

TEST_F(AutoplayTest, ContactSheetHoldsOneShotPerWonLevelAndAnIndex) {
    // Lies inside the fixture's content folder, so TearDown removes it too.
    const fs::path sheet = contentDir / "sheet";
    AutoplayRequest request = Request(DRAG, XRAY);
    request.contactSheet = sheet.string();
    const auto autoplay = Play(request);
    ASSERT_EQ(autoplay->ExitCode(), 0) << autoplay->Failure();
    // The slash in levels/Level4 becomes an underscore, which keeps the shots in one flat folder.
    for (const char* shot : {"levels_Level4.png", "levels_Level5.png"}) {
        ASSERT_TRUE(fs::exists(sheet / shot)) << shot;
        EXPECT_GT(fs::file_size(sheet / shot), 1000u) << shot;
    }
    const std::string html = ReadFile(sheet / "index.html");
    EXPECT_NE(html.find("src=\"levels_Level4.png\""), std::string::npos);
    EXPECT_NE(html.find("levels/Level5"), std::string::npos);
    const std::string csv = ReadFile(sheet / "autoplay.csv");
    // rfind with position 0 matches only at the very start, so this pins the header and the
    // beginning of the first row.
    EXPECT_EQ(csv.rfind("level,path,gameSecondsToWin,switchMs,rssKiB\n4,levels/Level4,", 0), 0u) << csv;
    // The leading line feed makes sure that level 5 starts a row of its own.
    EXPECT_NE(csv.find("\n5,levels/Level5,"), std::string::npos) << csv;
}
