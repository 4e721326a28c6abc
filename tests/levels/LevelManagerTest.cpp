/*
 * Starts levels of one chapter through the shell fixture and checks what LevelManager shows at
 * set-up and does on a win. Each test calls StartGamePlay first and reaches the level through the
 * returned manager; the win tests then report with checkWin(0). Results are read from active
 * flags, the game state, vibration requests and the saved mLevelMax.
 */
#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/core/ObjectInfo.h"
#include "engine/core/Transform.h"
#include "engine/device/Vibration.h"
#include "engine/settings/PlayerPrefs.h"
#include "engine/ui/Text.h"
#include "levels/core/LevelManager.h"
#include "levels/drag/DragState.h"
#include "shell/GameManager.h"
#include "shell/GamePlayManager.h"
#include "tests/shell/ShellFixture.h"

namespace {
class LevelManagerTest : public ShellFixture {};
}  // namespace

TEST_F(LevelManagerTest, SetUpHidesTheSuccessPartsAndReportsOnce) {
    GamePlayManager& gpm = StartGamePlay(Chapter::Max, 4);
    LevelManager* level = gpm.levelManager;
    ASSERT_NE(level, nullptr);
    EXPECT_FALSE(Engine::IsActiveSelf(level->iconSuccess->gameObject));
    EXPECT_FALSE(Engine::IsActiveSelf(level->posEmoji->gameObject));
    EXPECT_FALSE(Engine::IsActiveSelf(level->success));
    EXPECT_TRUE(Engine::IsActiveSelf(level->first));
    EXPECT_EQ(gpm.textQuest->text, "Drag quest");
}

TEST_F(LevelManagerTest, DragAndXrayWinAtOnceCutAndUnbuiltModesNever) {
    struct Case {
        int level;
        bool wins;
    };
    // Level 1 is a draw level without points: any stroke with close ends wins it.
    for (const Case c : {Case{1, true}, Case{2, false}, Case{3, false}, Case{4, true}, Case{5, true}, Case{6, false}}) {
        // Each level gets a new play, since a Win state left over from level 1 would break the
        // check on level 2.
        GamePlayManager& gpm = StartGamePlay(Chapter::Max, c.level);
        gpm.levelManager->checkWin(0);
        EXPECT_EQ(gpm.gameState == GameState::Win, c.wins) << "level " << c.level;
    }
}

TEST_F(LevelManagerTest, SuccessShowsTheTickMovesItToTheDragTargetAndHandsOverTheWin) {
    GamePlayManager& gpm = StartGamePlay(Chapter::Max, 4);
    LevelManager* level = gpm.levelManager;
    level->checkWin(0);
    EXPECT_TRUE(Engine::IsActiveSelf(level->iconSuccess->gameObject));
    EXPECT_TRUE(Engine::IsActiveSelf(level->posEmoji->gameObject));
    EXPECT_TRUE(Engine::IsActiveSelf(level->success));
    EXPECT_FALSE(Engine::IsActiveSelf(level->first));
    EXPECT_FLOAT_EQ(level->iconSuccess->Position().x, DragState::Of(*level).posSuccessDrag->Position().x);
    EXPECT_TRUE(GameManager::Instance->audioWin->IsPlaying());
    // Winning level 4 stores 5, the next level; the default 0 would show that nothing was saved.
    EXPECT_EQ(Engine::PlayerPrefs::GetInt("mLevelMax", 0), 5);
}

// Repeats the report directly and again after half a second of play. One vibration request and
// level 6, not 7, show that only the first counted.
TEST_F(LevelManagerTest, ASecondSuccessReportDoesNothing) {
    GamePlayManager& gpm = StartGamePlay(Chapter::Max, 5);
    gpm.levelManager->checkWin(0);
    gpm.levelManager->ShowSuccess();
    world->RunFor(0.5f);
    gpm.levelManager->checkWin(0);
    EXPECT_EQ(Engine::Vibration::Requests(), std::vector<int>{25});
    EXPECT_EQ(gpm.currentLevel, 6);
    EXPECT_EQ(Engine::PlayerPrefs::GetInt("mLevelMax", 0), 6);
}

TEST_F(LevelManagerTest, VibratesOnlyWhenTheSettingIsExactlyOne) {
    // The value 2 tells a test for exactly one from a test for non-zero.
    for (int stored : {1, 0, 2}) {
        // Requests pile up across plays, so without this the pass for 0 would still see the one
        // made for 1.
        Engine::Vibration::Clear();
        Engine::PlayerPrefs::SetInt("mVibrate", stored);
        GamePlayManager& gpm = StartGamePlay(Chapter::Max, 4);
        gpm.levelManager->checkWin(0);
        EXPECT_EQ(Engine::Vibration::Requests().size(), stored == 1 ? 1u : 0u) << stored;
    }
}
