/*
 * Plays the hint and skip buttons through the gameplay scene while the test decides when each ad
 * loads, finishes or closes. A typical run starts a level, makes a video ready with CompleteLoad
 * and one world step, presses a button, then calls FinishVideo and runs the world on so that the
 * reward takes effect. Results are read from the ad and analytics journals, PlayerPrefs and the
 * scene. Much of this state is static and outlives the world, so SetUp resets it after the base
 * fixture has built a new one.
 */
#include <gtest/gtest.h>

#include "ads/AdController.h"
#include "engine/core/ObjectInfo.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/settings/PlayerPrefs.h"
#include "platform/ads/AdJournal.h"
#include "platform/ads/AdMediation.h"
#include "platform/ads/AdSettings.h"
#include "platform/ads/AdTypes.h"
#include "platform/ads/ScriptedAdNetwork.h"
#include "platform/analytics/AnalyticsService.h"
#include "shell/GamePlayManager.h"
#include "tests/shell/ShellFixture.h"

using Engine::PlayerPrefs;
using Platform::AdMediation;
using Platform::AdTypes;

namespace {

// Hint, skip and the interstitial cadence played through the real gameplay
// scene with the ad network under the test's control.
class PaidControlsTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        Platform::AdSettings s;
        s.mode = Platform::AdMode::Scripted;
        // Scripted mode has to be in place before a test calls Sdk(), which dereferences the
        // scripted network.
        AdMediation::Reset(s);
        AdController::ResetForTesting();
        PlayerPrefs::DeleteAll();
        // The counter is static: a value left by an earlier test would change which move counts as
        // the third.
        GamePlayManager::countLevelShowAds = 0;
        Platform::AnalyticsService::Journal().Clear();
    }
    void TearDown() override {
        ShellFixture::TearDown();
        AdMediation::Reset();
        AdController::ResetForTesting();
    }
    static Platform::ScriptedAdNetwork& Sdk() { return *AdMediation::Scripted(); }
    // Adds up c.count instead of counting entries, so one journal entry with a count of 2 adds two
    // shows.
    static int Shows(int type) {
        int n = 0;
        for (const auto& c : AdMediation::Journal().Calls())
            if (c.name == "Show" && c.type == type) n += c.count;
        return n;
    }
    static bool Logged(const std::string& name) {
        for (const auto& e : Platform::AnalyticsService::Journal().Events())
            if (e.name == name) return true;
        return false;
    }
};

TEST_F(PaidControlsTest, HintShowsTheDragHandOnlyAfterTheReward) {
    GamePlayManager& gm = StartGamePlay(Chapter::Max, 4);  // a drag level
    Sdk().CompleteLoad(AdTypes::REWARDED_VIDEO);
    world->Step();
    Tap("btnHint");
    world->RunFor(0.2f);
    EXPECT_TRUE(Logged("Hint_4"));
    EXPECT_FALSE(Shown("btnHint"));
    EXPECT_FALSE(Shown("btnSkip"));
    EXPECT_EQ(Shows(AdTypes::REWARDED_VIDEO), 1);
    EXPECT_FALSE(Engine::IsActiveSelf(gm.modeDrag_Tut->gameObject)) << "no hint before the reward";
    ASSERT_TRUE(Sdk().FinishVideo());
    world->RunFor(0.2f);
    EXPECT_TRUE(Engine::IsActiveSelf(gm.modeDrag_Tut->gameObject));
}

// CompleteLoad is never called here, so no video is ready: the press is logged, but nothing is
// shown and both the current and the stored level stay at 4.
TEST_F(PaidControlsTest, WithNoVideoTheButtonsGoAndNothingElseHappens) {
    GamePlayManager& gm = StartGamePlay(Chapter::Max, 4);
    Tap("btnSkip");
    world->RunFor(0.5f);
    EXPECT_TRUE(Logged("Skip_4"));
    EXPECT_EQ(Shows(AdTypes::REWARDED_VIDEO), 0);
    EXPECT_EQ(gm.currentLevel, 4);
    EXPECT_EQ(PlayerPrefs::GetInt("mLevelMax", 0), 4);
}

TEST_F(PaidControlsTest, SkipsMoveOnAndEveryThirdMoveAsksForAnInterstitial) {
    GamePlayManager& gm = StartGamePlay(Chapter::Max, 4);
    Sdk().CompleteLoad(AdTypes::INTERSTITIAL);
    // Moves 1, 2 and 3 lead to levels 5, 6 and 7. Only the third shows the interstitial, and the
    // counter is back at 0 afterwards.
    for (int move = 1; move <= 3; ++move) {
        Sdk().CompleteLoad(AdTypes::REWARDED_VIDEO);
        world->Step();
        gm.ClickButtonSkip();
        ASSERT_TRUE(Sdk().FinishVideo()) << "move " << move;
        world->RunFor(0.1f);
        EXPECT_EQ(gm.currentLevel, 4 + move);
        EXPECT_EQ(Shows(AdTypes::INTERSTITIAL), move == 3 ? 1 : 0) << "move " << move;
        // Close the interstitial so the next video can play.
        if (move == 3) Sdk().CloseInterstitial();
        // The level has already moved on by now: the reward comes from FinishVideo, not from
        // closing the video.
        Sdk().CloseVideo();
        world->RunFor(0.1f);
    }
    EXPECT_EQ(GamePlayManager::countLevelShowAds, 0);
}

TEST_F(PaidControlsTest, SkipOnAChaptersLastLevelShowsThePopupTwoSecondsLater) {
    GamePlayManager& gm = StartGamePlay(Chapter::Cheating, 50);
    Sdk().CompleteLoad(AdTypes::REWARDED_VIDEO);
    world->Step();
    gm.ClickButtonSkip();
    ASSERT_TRUE(Sdk().FinishVideo());
    world->RunFor(0.2f);
    // The stored progress passes the end of the chapter (51) while the level being played remains
    // 50.
    EXPECT_EQ(PlayerPrefs::GetInt("mLevelCheating", 0), 51);
    EXPECT_EQ(CountLevels(), 1) << "the last level stays on screen";
    EXPECT_FALSE(Shown("popupCompleteChapter"));
    // Together with the 0.2 s above this makes 2.2 s after the reward, just past the popup's
    // two-second delay.
    world->RunFor(2.0f);
    EXPECT_TRUE(Shown("popupCompleteChapter"));
    EXPECT_EQ(gm.currentLevel, 50);
}

}  // namespace
