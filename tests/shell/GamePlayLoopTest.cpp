/*
 * Plays the game scene from start to win, skip, settings and menu, and checks what the player sees
 * and what is saved. Each test starts a chapter and level, then wins with checkWin or taps
 * buttons, and moves time on with Step and RunFor. A win changes the state and the saved level at
 * once, while the next button and the chapter popup follow later, so the amounts of time run
 * between checks matter.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/ObjectInfo.h"
#include "engine/log/Debug.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Sprite.h"
#include "engine/settings/PlayerPrefs.h"
#include "engine/threading/WorkerPool.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "levels/core/LevelManager.h"
#include "shell/GameManager.h"
#include "shell/GamePlayManager.h"
#include "tests/shell/ShellFixture.h"

using Engine::PlayerPrefs;

namespace {
class GamePlayLoopTest : public ShellFixture {};

// Shared by the whole file because the sink is a plain function that can carry no state. The test
// that uses it clears it before each round.
std::vector<std::string> logged;
// The line arrives as a view, so it is copied into a string that outlives the call.
void Capture(Engine::LogLevel, std::string_view line) { logged.emplace_back(line); }

// Tests walk the full list, so a tool that is shown by mistake fails as well as one that is
// missing.
const char* const TOOLS[] = {"modeDraw_Line", "modeDelete_Erase", "modeSearch_Glass", "modeXray_Glass"};
const char* const PANELS[] = {"listUIMode0", "listUIMode1", "listUIMode2", "listUIMode3"};
}  // namespace

TEST_F(GamePlayLoopTest, EachModeShowsItsToolAndPanel) {
    struct Case {
        int level;
        const char* tool;   // nullptr: none
        const char* panel;  // nullptr: none
    };
    // Levels 4 and 5 share a panel but differ in their tool, and level 6 has neither.
    const Case cases[] = {{1, "modeDraw_Line", "listUIMode0"},    {2, "modeDelete_Erase", "listUIMode1"},
                          {3, "modeSearch_Glass", "listUIMode2"}, {4, nullptr, "listUIMode3"},
                          {5, "modeXray_Glass", "listUIMode3"},   {6, nullptr, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        GamePlayManager& gpm = StartGamePlay(Chapter::Max, c.level);
        ASSERT_NE(gpm.levelManager, nullptr);
        // The null check comes first because a std::string can't be built from a null pointer. For
        // level 1 only modeDraw_Line is expected; for level 4 the expected value is false for all
        // four names.
        for (const char* tool : TOOLS) EXPECT_EQ(Shown(tool), c.tool && std::string(c.tool) == tool) << tool;
        for (const char* panel : PANELS) EXPECT_EQ(Shown(panel), c.panel && std::string(c.panel) == panel) << panel;
        EXPECT_EQ(gpm.textLevel->text, "Level " + std::to_string(c.level));
        EXPECT_EQ(gpm.gameState, GameState::Playing);
        EXPECT_TRUE(Shown("btnHint"));
        EXPECT_FALSE(Shown("btnNext"));
    }
}

TEST_F(GamePlayLoopTest, TutorialOverlaysFollowTheMainLineOnly) {
    GamePlayManager& main4 = StartGamePlay(Chapter::Max, 4);
    EXPECT_TRUE(Engine::IsActiveSelf(main4.tutorial_lv3));
    EXPECT_FALSE(Engine::IsActiveSelf(main4.tutorial_lv1));
    GamePlayManager& themed4 = StartGamePlay(Chapter::Cheating, 4);
    // The level number is 4 again, so only the chapter can make the difference.
    for (auto* overlay : {themed4.tutorial_lv1, themed4.tutorial_lv3, themed4.tutorial_lv7, themed4.tutorial_lv8,
                          themed4.tutorial_lv13})
        EXPECT_FALSE(Engine::IsActiveSelf(overlay)) << Engine::NameOf(overlay);
}

TEST_F(GamePlayLoopTest, WinOnAChaptersLastLevelOffersNextThenThePopup) {
    GamePlayManager& gpm = StartGamePlay(Chapter::Cheating, 50);
    ASSERT_NE(gpm.levelManager, nullptr);
    gpm.levelManager->checkWin(0);
    EXPECT_EQ(gpm.gameState, GameState::Win);
    // Level 50 is the chapter's last, so the saved 51 is one past the end and marks the chapter as
    // finished.
    EXPECT_EQ(PlayerPrefs::GetInt("mLevelCheating", 0), 51);
    EXPECT_EQ(gpm.currentLevel, 51);
    // The two runs bracket the button's delay: it is still hidden 0.95 s after the win and shown
    // by 1.05 s.
    world->RunFor(0.95f);
    EXPECT_FALSE(Shown("btnNext"));
    world->RunFor(0.1f);
    EXPECT_TRUE(Shown("btnNext"));
    EXPECT_FALSE(Shown("popupCompleteChapter"));
    // Now 2.05 s after the win, which is when the popup must have appeared.
    world->RunFor(1.0f);
    EXPECT_TRUE(Shown("popupCompleteChapter"));
    EXPECT_EQ(gpm.textChapter->text, "CHEATING");
    EXPECT_EQ(gpm.avatarChapter->sprite, gpm.listAvatarChapter[0]);
    // The manager steps back from 51 to the last real level, while the saved value keeps the
    // finished mark.
    EXPECT_EQ(gpm.currentLevel, 50);
    EXPECT_EQ(PlayerPrefs::GetInt("mLevelCheating", 0), 51);

    // Next pressed after the popup plays the last level again.
    gpm.ClickButtonNext();
    world->Step();
    ASSERT_NE(gpm.levelManager, nullptr);
    EXPECT_EQ(Engine::NameOf(gpm.levelManager->gameObject), "Level50(Clone)");
    // A count of one also shows that the level already won is gone.
    EXPECT_EQ(CountLevels(), 1);
}

TEST_F(GamePlayLoopTest, NextTappedBeforeThePopupShowsThePopupInsteadOfAnEmptyLevel) {
    GamePlayManager& gpm = StartGamePlay(Chapter::Cheating, 50);
    gpm.levelManager->checkWin(0);
    // Falls between the two delays: the next button is up and the popup has not come by itself
    // yet.
    world->RunFor(1.2f);
    Tap("btnNext");
    // The current level is 51 here, for which there is no level to build.
    EXPECT_EQ(CountLevels(), 0);
    EXPECT_TRUE(Shown("popupCompleteChapter"));
    EXPECT_FALSE(Shown("btnNext"));
    EXPECT_EQ(PlayerPrefs::GetInt("mLevelCheating", 0), 51);
    // Runs to 2.7 s after the win, past the time the popup would have come by itself, to check
    // that its button still works afterwards.
    world->RunFor(1.5f);
    Tap("ClickButtonCompleteChapter");
    world->Step();
    EXPECT_EQ(world->ActiveSceneName(), "Menu1");
}

TEST_F(GamePlayLoopTest, EnteringAFinishedChapterShowsItsPopupAndKeepsProgress) {
    // Starts with the value that winning level 50 leaves behind.
    GamePlayManager& gpm = StartGamePlay(Chapter::Cheating, 51);
    EXPECT_EQ(CountLevels(), 0);
    EXPECT_EQ(gpm.levelManager, nullptr);
    EXPECT_TRUE(Shown("popupCompleteChapter"));
    EXPECT_EQ(gpm.textChapter->text, "CHEATING");
    EXPECT_FALSE(Shown("btnHint"));
    EXPECT_EQ(PlayerPrefs::GetInt("mLevelCheating", 0), 51);
}

TEST_F(GamePlayLoopTest, MissingOrBrokenTemplateLogsItsPathAndOffersTheMenu) {
    for (int level : {7, 9}) {  // 7 is malformed, 9 does not exist
        SCOPED_TRACE(level);
        logged.clear();
        Engine::Debug::SetCaptureSink(&Capture);
        GamePlayManager& gpm = StartGamePlay(Chapter::Max, level);
        // Removed right after the start, so that only lines from loading this level are searched.
        Engine::Debug::SetCaptureSink(nullptr);
        const std::string path = "levels/Level" + std::to_string(level);
        bool named = false;
        // Looks for the path anywhere in a line, so the wording of the message is free to change.
        for (const auto& line : logged) named = named || line.find(path) != std::string::npos;
        EXPECT_TRUE(named);
        EXPECT_EQ(gpm.levelManager, nullptr);
        EXPECT_TRUE(Shown("popupCompleteChapter"));
        // A level that fails to load neither advances nor resets the saved progress.
        EXPECT_EQ(PlayerPrefs::GetInt("mLevelMax", 0), level);
    }
}

TEST_F(GamePlayLoopTest, XrayWinKeepsTheGlassAndOtherWinsHideEveryTool) {
    // Level 5 is the X-ray level, so it comes last: the position checks after the loop need its
    // scene.
    for (int level : {4, 5}) {
        GamePlayManager& gpm = StartGamePlay(Chapter::Max, level);
        gpm.levelManager->checkWin(0);
        world->Step();
        for (const char* tool : TOOLS)
            EXPECT_EQ(Shown(tool), level == 5 && std::string(tool) == "modeXray_Glass") << level << " " << tool;
    }
    // The X-ray glass sits on the level's success spot.
    const auto spot = Engine::TransformOf(world->Find("posSuccessXray"))->Position();
    const auto glass = Engine::TransformOf(GamePlayManager::Instance->modeXray_Glass)->Position();
    EXPECT_FLOAT_EQ(glass.x, spot.x);
    EXPECT_FLOAT_EQ(glass.y, spot.y);
}

TEST_F(GamePlayLoopTest, EmojiUsesTheLevelsMaterialAndMarkerOrARandomSpotOnTheMidline) {
    GamePlayManager& gpm = StartGamePlay(Chapter::Max, 4);  // marker at (1.5, 2.5) below the root
    // Read before the win, as the place where the effect is expected.
    const auto marker = gpm.levelManager->posEmoji->Position();
    gpm.levelManager->checkWin(0);
    EXPECT_TRUE(Shown("fx_emoji"));
    // The enum value is the index into the list, so the order of the materials must match the
    // order of the enum.
    EXPECT_EQ(gpm.fx_emoji->material, gpm.listMaterialEmoji[static_cast<int>(TypeEmoji::Like)]);
    EXPECT_FLOAT_EQ(gpm.fx_emoji->transform->Position().x, marker.x);
    EXPECT_FLOAT_EQ(gpm.fx_emoji->transform->Position().y, marker.y);
    ASSERT_EQ(gpm.listMaterialEmoji.size(), 12u);

    // The x position is random, so several runs are made; each must stay within -2 to 2, with y
    // fixed at 0.
    for (int run = 0; run < 5; ++run) {
        GamePlayManager& plain = StartGamePlay(Chapter::Max, 8);  // no marker
        plain.levelManager->checkWin(0);
        const auto at = plain.fx_emoji->transform->Position();
        EXPECT_FLOAT_EQ(at.y, 0.0f);
        EXPECT_GE(at.x, -2.0f);
        EXPECT_LE(at.x, 2.0f);
        EXPECT_EQ(plain.fx_emoji->material, plain.listMaterialEmoji[static_cast<int>(TypeEmoji::Blink)]);
    }
}

TEST_F(GamePlayLoopTest, QuickDoubleTapOnNextCreatesOneLevel) {
    GamePlayManager& gpm = StartGamePlay(Chapter::Max, 4);
    gpm.levelManager->checkWin(0);
    world->RunFor(1.1f);
    ASSERT_TRUE(Shown("btnNext"));
    // Taken once, before the first tap, so that the second tap lands on the same point even if the
    // button is hidden by then.
    const auto next = ScreenCentre("btnNext");
    TapAt(next);
    TapAt(next);
    world->Step();
    EXPECT_EQ(CountLevels(), 1);
    ASSERT_NE(gpm.levelManager, nullptr);
    EXPECT_EQ(Engine::NameOf(gpm.levelManager->gameObject), "Level5(Clone)");
    // The win already moved the level from 4 to 5, and neither tap may add to it.
    EXPECT_EQ(gpm.currentLevel, 5);
}

TEST_F(GamePlayLoopTest, TheLevelAfterTheOneSetUpIsDecodedAheadWithItsCharactersPictures) {
    // Level 5 shows a picture, level 6 a character whose skeleton names its pictures.
    const auto withChild = [this](int level, const nlohmann::json& component) {
        const auto file = contentDir / "resources" / "levels" / ("Level" + std::to_string(level) + ".json");
        // The temporary input stream is closed at the end of this statement, before the same file
        // is opened for writing and emptied.
        auto doc = nlohmann::json::parse(std::ifstream(file));
        // The new child goes under the file's first object and carries just the one component.
        doc["objects"][0]["children"].push_back({{"name", "shown"}, {"components", {component}}});
        std::ofstream(file) << doc.dump();
    };
    withChild(5, {{"type", "SpriteRenderer"}, {"sprite", "art/levels/max/coin.png"}});
    withChild(6, {{"type", "SkeletonAnimator"}, {"skeletonDataAsset", "anim/levels/cat"}});
    // Without this check a missing picture would look like a failed prefetch further down.
    ASSERT_FALSE(Engine::Sprite::FindFile("art/levels/max/coin.png").empty());

    // Level 4 won at once, before the prefetch runs: still level 5 is fetched, not 6.
    GamePlayManager& gpm = StartGamePlay(Chapter::Max, 4);
    gpm.levelManager->checkWin(0);
    world->RunFor(1.1f);
    // Decoding runs on worker threads, so waiting for them keeps the checks below independent of
    // its speed.
    Engine::WorkerPool::WaitIdle();
    EXPECT_TRUE(Engine::Sprite::HeldAhead("art/levels/max/coin.png"));
    // This picture belongs to level 6, which must not be fetched while level 5 is still to come.
    EXPECT_FALSE(Engine::Sprite::HeldAhead("art/levels/chars/cat_head"));
    ASSERT_TRUE(Shown("btnNext"));
    Tap("btnNext");
    ASSERT_EQ(Engine::NameOf(gpm.levelManager->gameObject), "Level5(Clone)");
    EXPECT_FALSE(Engine::Sprite::HeldAhead("art/levels/max/coin.png"));  // taken by the new level
    // Gives the prefetch for level 6 time to start; the wait that follows lets its decoding
    // finish.
    world->RunFor(1.0f);
    Engine::WorkerPool::WaitIdle();
    EXPECT_TRUE(Engine::Sprite::HeldAhead("art/levels/chars/cat_head"));
}

TEST_F(GamePlayLoopTest, NextPlaysButtonAndNextSoundsAndLogsTheNewLevel) {
    GamePlayManager& gpm = StartGamePlay(Chapter::Max, 4);
    Tap("ClickButtonSetting");
    Tap("sound");
    Tap("sound");  // off, then on again: the next sound comes back at half volume
    EXPECT_FLOAT_EQ(GameManager::Instance->audioNext->Volume(), 0.5f);
    gpm.levelManager->checkWin(0);
    world->RunFor(1.1f);
    Tap("btnNext");
    // Both sounds come from the same tap, so they are checked before any more time runs.
    EXPECT_TRUE(GameManager::Instance->audioNext->IsPlaying());
    EXPECT_TRUE(GameManager::Instance->audioButton->IsPlaying());
    EXPECT_EQ(Engine::NameOf(gpm.levelManager->gameObject), "Level5(Clone)");
}

TEST_F(GamePlayLoopTest, SettingsAndMenuButtons) {
    GamePlayManager& gpm = StartGamePlay(Chapter::Max, 4);
    EXPECT_FALSE(Shown("music"));
    Tap("ClickButtonSetting");
    EXPECT_TRUE(Shown("music"));
    EXPECT_TRUE(Shown("vibrate"));
    Tap("music");
    // The default of -1 tells a missing key from a stored 0, which means off.
    EXPECT_EQ(PlayerPrefs::GetInt("mMusic", -1), 0);
    EXPECT_EQ(gpm.music->sprite, gpm.musicOff);
    // The same button that opened the settings closes them.
    Tap("ClickButtonSetting");
    EXPECT_FALSE(Shown("music"));
    Tap("ClickButtonMenu");
    world->Step();
    EXPECT_EQ(world->ActiveSceneName(), "Menu1");
}

TEST_F(GamePlayLoopTest, HintAndSkipWithoutAVideoOnlyLog) {
    GamePlayManager& gpm = StartGamePlay(Chapter::Max, 4);
    // With no video to show, skipping must leave the level and the state as they were.
    Tap("btnSkip");
    EXPECT_EQ(gpm.currentLevel, 4);
    EXPECT_EQ(gpm.gameState, GameState::Playing);
    Tap("btnHint");
    // The hint tap hides both buttons even though no video plays, but the saved level stays at 4.
    EXPECT_FALSE(Shown("btnHint"));
    EXPECT_FALSE(Shown("btnSkip"));
    EXPECT_EQ(PlayerPrefs::GetInt("mLevelMax", 0), 4);
}

TEST_F(GamePlayLoopTest, StoredLevelsOutsideTheChapterAreClampedOnlyWhereTheLevelIsPicked) {
    // Max has 600 levels and Cheating 50. Values below 1 load level 1, and values past the end
    // load one past the last level, which shows the popup: -7 becomes 1 and 9999 becomes 51. The
    // smallest and largest int check that the clamping doesn't overflow.
    const struct {
        Chapter chapter;
        int stored;
        int loaded;
        bool popup;
    } cases[] = {
        {Chapter::Max, 0, 1, false},
        {Chapter::Max, -7, 1, false},
        {Chapter::Max, std::numeric_limits<int>::min(), 1, false},
        {Chapter::Cheating, 51, 51, true},
        {Chapter::Cheating, 9999, 51, true},
        {Chapter::Max, std::numeric_limits<int>::max(), 601, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        GamePlayManager& gpm = StartGamePlay(c.chapter, c.stored);
        EXPECT_EQ(gpm.currentLevel, c.loaded);
        EXPECT_EQ(Shown("popupCompleteChapter"), c.popup);
        // A level and the popup exclude each other: exactly one of them is there after the start.
        EXPECT_EQ(gpm.levelManager != nullptr, !c.popup);
        // The stored value is not rewritten here: the menu reads it as it is.
        EXPECT_EQ(PlayerPrefs::GetInt(GameManager::LevelKey(c.chapter), 0), c.stored);
    }
    // An absent key loads the first level.
    StartSplash();
    // The scene is loaded by hand here, because StartGamePlay takes a stored level and this case
    // needs the key to be absent. The chapter must be chosen before the scene loads.
    GameManager::Instance->currentChapter = Chapter::Max;
    PlayerPrefs::DeleteKey(GameManager::LevelKey(Chapter::Max));
    ASSERT_TRUE(world->LoadSceneNow("GamePlay"));
    world->Step();
    ASSERT_NE(GamePlayManager::Instance, nullptr);
    EXPECT_EQ(GamePlayManager::Instance->currentLevel, 1);
    EXPECT_NE(GamePlayManager::Instance->levelManager, nullptr);
    // Falling back to level 1 must not write the key.
    EXPECT_FALSE(PlayerPrefs::HasKey(GameManager::LevelKey(Chapter::Max)));
}
