/*
 * Drives the Menu1 scene with a scripted ad network: chapter locks, unlocking by rewarded video,
 * the developer jump, settings, tap to start and the animated character. OpenMenu goes through the
 * splash first and puts stored keys in place before the menu loads, because the chapter buttons
 * work out their state from them. Tests then tap buttons by name and follow the effect into the
 * stored keys, the ChapterItem objects and the next scene. A video loads, finishes or closes just
 * when a test tells the network to.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ads/AdController.h"
#include "engine/anim/Animator.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/anim/TrackEntry.h"
#include "engine/core/ObjectInfo.h"
#include "engine/core/Transform.h"
#include "engine/settings/PlayerPrefs.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "levels/core/LevelManager.h"
#include "platform/ads/AdJournal.h"
#include "platform/ads/AdMediation.h"
#include "platform/ads/AdTypes.h"
#include "platform/ads/ScriptedAdNetwork.h"
#include "shell/ChapterItem.h"
#include "shell/DevOptions.h"
#include "shell/GameManager.h"
#include "shell/GamePlayManager.h"
#include "shell/MenuManager.h"
#include "tests/shell/ShellFixture.h"

using Engine::PlayerPrefs;
using Platform::AdMediation;
using Platform::AdTypes;

namespace {

// Ad mediation, the ad controller, stored settings and the developer option are reached through
// static calls, so they outlive a test. They are reset here to keep the tests independent of their
// order.
class MenuTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        Platform::AdSettings s;
        // Scripted mode is what makes Sdk() usable, so a test can decide when a video loads and
        // how it ends.
        s.mode = Platform::AdMode::Scripted;
        AdMediation::Reset(s);
        AdController::ResetForTesting();
        PlayerPrefs::DeleteAll();
        DevOptions::SetEnabled(false);
    }
    // The fixture is torn down before mediation and the ad controller are reset, so the scene is
    // not left running on ad state that has just been replaced.
    void TearDown() override {
        DevOptions::SetEnabled(false);
        ShellFixture::TearDown();
        AdMediation::Reset();
        AdController::ResetForTesting();
    }

    /// Splash (for GameManager and the ad controller), then the menu with `stored` keys in place.
    void OpenMenu(const std::map<std::string, int>& stored = {}) {
        StartSplash();
        for (const auto& [key, value] : stored) PlayerPrefs::SetInt(key, value);
        ASSERT_TRUE(world->LoadSceneNow("Menu1"));
        world->Step();
        // A failure here ends OpenMenu, not the test that called it, so that test carries on with
        // its next line.
        ASSERT_NE(MenuManager::Instance, nullptr);
    }

    // Callers that use the result directly rely on the button being there, since a missing one
    // gives nullptr after recording the failure.
    ChapterItem* Item(Chapter chapter) {
        // Tests that open the menu several times can meet items of an earlier menu, so destroyed
        // ones are passed over.
        for (ChapterItem* item : world->FindObjectsOfType<ChapterItem>(true))
            if (item->type == chapter && !item->IsDestroyed()) return item;
        ADD_FAILURE() << "no chapter button for " << Engine::EnumName(chapter);
        return nullptr;
    }

    /// A level template for a chapter the fixture folders do not have.
    void AddLevel(const std::string& folder, int number) {
        const auto dir = contentDir / "resources" / folder;
        std::filesystem::create_directories(dir);
        // The same template serves for any number, as the level number comes from the file name.
        // AddLevel("levelschapterhuman", 7) gives resources/levelschapterhuman/Level7.json.
        // Without overwrite_existing, copy_file would throw when the file is already there.
        std::filesystem::copy_file(std::filesystem::path(GAME_SOURCE_DIR) / "tests/levels/fixtures/levels/Level1.json",
                                   dir / ("Level" + std::to_string(number) + ".json"),
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // Adds up the count of the matching journal entries instead of counting entries, so one that
    // stands for several calls is counted in full.
    static int Shows(int type) {
        int n = 0;
        for (const auto& c : AdMediation::Journal().Calls())
            if (c.name == "Show" && c.type == type) n += c.count;
        return n;
    }
    // Dereferences the pointer without a check, relying on the scripted mode chosen in SetUp.
    static Platform::ScriptedAdNetwork& Sdk() { return *AdMediation::Scripted(); }
};

// A case lists in want just the chapters it is about. Chapters left out are not checked.
struct LockCase {
    const char* name;
    std::map<std::string, int> stored;
    // Expected per chapter: locked, completion marker shown.
    std::map<Chapter, std::pair<bool, bool>> want;
};

TEST_F(MenuTest, ChapterButtonsWorkOutLockAndCompletionFromStoredProgress) {
    // A chapter is open when the main line has reached its threshold or when it has a stored level
    // of its own. At mLevelMax 80 Cheating and Human are open, while at 149 Circle and Around are
    // still locked. Completion needs an exact match: Human is complete at 26, but not at 25 or 27.
    const std::vector<LockCase> cases = {
        {"fresh install",
         {},
         {{Chapter::Cheating, {true, false}},
          {Chapter::Human, {true, false}},
          {Chapter::Circle, {true, false}},
          {Chapter::Around, {true, false}}}},
        {"main line exactly at a threshold",
         {{"mLevelMax", 80}},
         {{Chapter::Cheating, {false, false}},
          {Chapter::Human, {false, false}},
          {Chapter::Circle, {true, false}},
          {Chapter::Around, {true, false}}}},
        {"main line one short of a threshold",
         {{"mLevelMax", 149}},
         {{Chapter::Circle, {true, false}}, {Chapter::Around, {true, false}}}},
        {"finished chapter (stored number equals levelMax)",
         {{"mLevelHuman", 26}},
         {{Chapter::Human, {false, true}}, {Chapter::Cheating, {true, false}}}},
        {"one below levelMax", {{"mLevelHuman", 25}}, {{Chapter::Human, {false, false}}}},
        {"one above levelMax", {{"mLevelHuman", 27}}, {{Chapter::Human, {false, false}}}},
        {"unlocked by a video earlier", {{"mLevelAround", 1}}, {{Chapter::Around, {false, false}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, so without this the keys of one case would unlock
        // chapters in the next.
        PlayerPrefs::DeleteAll();
        OpenMenu(c.stored);
        for (const auto& [chapter, expected] : c.want) {
            ChapterItem* item = Item(chapter);
            ASSERT_NE(item, nullptr);
            SCOPED_TRACE(Engine::EnumName(chapter));
            EXPECT_EQ(item->isLock, expected.first);
            ASSERT_NE(item->unLockNow, nullptr);
            ASSERT_NE(item->complete, nullptr);
            EXPECT_EQ(Engine::IsActiveSelf(item->unLockNow), expected.first);
            EXPECT_EQ(Engine::IsActiveSelf(item->complete), expected.second);
            // Opening through the main line writes nothing: the chapter still starts at 1.
            if (!c.stored.count(GameManager::LevelKey(chapter))) {
                EXPECT_FALSE(PlayerPrefs::HasKey(GameManager::LevelKey(chapter)));
            }
        }
    }
}

TEST_F(MenuTest, LockedChapterOpensForOneRewardedVideoAndStartsAtLevelOne) {
    // The test ends inside the chapter, so Human needs a real level 1 to load.
    AddLevel("levelschapterhuman", 1);
    OpenMenu();
    Tap("chapterHuman");
    ASSERT_TRUE(Shown("popupUnlock"));
    // The popup must show the number of the tapped item itself, not a fixed text.
    EXPECT_EQ(Engine::ComponentOf<Engine::Text>(world->Find("textPopupUnlock"))->text,
              std::to_string(Item(Chapter::Human)->levelRequiceUnlock));
    EXPECT_EQ(Engine::ComponentOf<Engine::Image>(world->Find("iconModePopupUnlock"))->sprite,
              MenuManager::Instance->iconChapter.at(static_cast<std::size_t>(Chapter::Human)));
    EXPECT_EQ(MenuManager::Instance->itemCurrent, Item(Chapter::Human));
    EXPECT_EQ(world->ActiveSceneName(), "Menu1");

    // The video has to be loaded before the tap, otherwise there is nothing to show.
    Sdk().CompleteLoad(AdTypes::REWARDED_VIDEO);
    Tap("WatchAdsUnlockChapter");
    EXPECT_EQ(Shows(AdTypes::REWARDED_VIDEO), 1);
    EXPECT_FALSE(PlayerPrefs::HasKey("mLevelHuman"));  // nothing before the reward
    // Finishing the video is what earns the reward. Its effect is checked after two world steps,
    // not directly after this call.
    ASSERT_TRUE(Sdk().FinishVideo());
    world->Step();
    world->Step();

    // The stored 1 does two jobs: its presence unlocks the chapter, and its value is the level the
    // chapter starts with.
    EXPECT_EQ(PlayerPrefs::GetInt("mLevelHuman", -1), 1);
    EXPECT_FALSE(Item(Chapter::Human)->isLock);
    EXPECT_FALSE(Engine::IsActiveSelf(Item(Chapter::Human)->unLockNow));
    EXPECT_TRUE(Shown("popupUnlock"));  // stays until the player closes it
    // The reward counts for the chapter whose popup was open and for no other.
    EXPECT_TRUE(Item(Chapter::Circle)->isLock);

    Tap("ClocePopupUnlockChapter");
    EXPECT_FALSE(Shown("popupUnlock"));
    Tap("chapterHuman");
    world->Step();
    ASSERT_EQ(world->ActiveSceneName(), "GamePlay");
    // Still 1, so entering the unlocked chapter did not cost another video.
    EXPECT_EQ(Shows(AdTypes::REWARDED_VIDEO), 1);
    ASSERT_NE(GamePlayManager::Instance, nullptr);
    EXPECT_EQ(GameManager::Instance->currentChapter, Chapter::Human);
    EXPECT_EQ(GamePlayManager::Instance->currentLevel, 1);
    EXPECT_EQ(CountLevels(), 1);
}

TEST_F(MenuTest, AfterTheRewardTheUnlockPopupOffersPlayInsteadOfASecondVideo) {
    OpenMenu();
    Tap("chapterHuman");
    ASSERT_TRUE(Shown("WatchAdsUnlockChapter"));
    EXPECT_FALSE(Shown("PlayUnlockedChapter"));
    Sdk().CompleteLoad(AdTypes::REWARDED_VIDEO);
    Tap("WatchAdsUnlockChapter");
    ASSERT_TRUE(Sdk().FinishVideo());
    world->Step();
    world->Step();

    EXPECT_TRUE(Shown("popupUnlock"));
    // The chapter is already paid for, so the popup has to swap the video button and the level
    // requirement for the play button.
    EXPECT_FALSE(Shown("WatchAdsUnlockChapter")) << "no second video is offered";
    EXPECT_FALSE(Shown("textPopupUnlock"));
    EXPECT_TRUE(Shown("PlayUnlockedChapter"));
    ASSERT_NE(MenuManager::Instance->titlePopupUnlock, nullptr);
    EXPECT_EQ(MenuManager::Instance->titlePopupUnlock->text, "CHAPTER UNLOCKED");

    // Another locked chapter opens the popup in its locked form again.
    Tap("ClocePopupUnlockChapter");
    // One popup serves all chapters, so the unlocked look left by Human must be undone when it
    // opens for a locked one.
    Tap("chapterCircle");
    EXPECT_TRUE(Shown("WatchAdsUnlockChapter"));
    EXPECT_FALSE(Shown("PlayUnlockedChapter"));
    EXPECT_EQ(MenuManager::Instance->titlePopupUnlock->text, "LOCKED CHAPTER");
    Tap("ClocePopupUnlockChapter");

    Tap("chapterHuman");  // unlocked now: straight in
    world->Step();
    // No Human template was added in this test, so it checks the scene and the chapter but not a
    // loaded level.
    ASSERT_EQ(world->ActiveSceneName(), "GamePlay");
    EXPECT_EQ(GameManager::Instance->currentChapter, Chapter::Human);
    EXPECT_EQ(Shows(AdTypes::REWARDED_VIDEO), 1);
}

TEST_F(MenuTest, ThePlayButtonOfTheUnlockedPopupEntersTheChapter) {
    AddLevel("levelschapteraround", 1);
    OpenMenu();
    Tap("chapterAround");
    Sdk().CompleteLoad(AdTypes::REWARDED_VIDEO);
    Tap("WatchAdsUnlockChapter");
    ASSERT_TRUE(Sdk().FinishVideo());
    world->Step();
    world->Step();
    // Leads from the open popup into the chapter, with no need to close it and tap the chapter
    // again.
    Tap("PlayUnlockedChapter");
    world->Step();
    ASSERT_EQ(world->ActiveSceneName(), "GamePlay");
    EXPECT_EQ(GameManager::Instance->currentChapter, Chapter::Around);
    ASSERT_NE(GamePlayManager::Instance, nullptr);
    EXPECT_EQ(GamePlayManager::Instance->currentLevel, 1);
}

TEST_F(MenuTest, NoVideoOrOneClosedEarlyLeavesTheChapterLockedAndThePopupOpen) {
    // The pass without a video runs first, before any load has been completed. There the tap shows
    // nothing. In the second pass one video is shown but closed, which gives no reward.
    for (const bool available : {false, true}) {
        SCOPED_TRACE(available ? "video closed early" : "no video available");
        PlayerPrefs::DeleteAll();
        // Shows() adds up the whole journal, so each pass has to start with an empty one to count
        // its own videos.
        AdMediation::Journal().Clear();
        OpenMenu();
        Tap("chapterCircle");
        ASSERT_TRUE(Shown("popupUnlock"));
        if (available) Sdk().CompleteLoad(AdTypes::REWARDED_VIDEO);
        Tap("WatchAdsUnlockChapter");
        EXPECT_EQ(Shows(AdTypes::REWARDED_VIDEO), available ? 1 : 0);
        if (available) {
            ASSERT_TRUE(Sdk().CloseVideo());
        }
        // Leaves time for a late callback, which would show up as a wrongly unlocked chapter.
        world->RunFor(0.2f);
        EXPECT_FALSE(PlayerPrefs::HasKey("mLevelCircle"));
        EXPECT_TRUE(Item(Chapter::Circle)->isLock);
        EXPECT_TRUE(Engine::IsActiveSelf(Item(Chapter::Circle)->unLockNow));
        EXPECT_TRUE(Shown("popupUnlock"));
        EXPECT_EQ(world->ActiveSceneName(), "Menu1");
    }
}

TEST_F(MenuTest, DeveloperJumpIndexThreeOpensTheTypedLevelOfHuman) {
    DevOptions::SetEnabled(true);
    AddLevel("levelschapterhuman", 7);
    OpenMenu();
    ASSERT_TRUE(Shown("dropTest"));
    ASSERT_TRUE(Shown("levelTest"));
    // The dropdown has its own order: 3 is Human, while 2 is Circle and 4 is Around.
    MenuManager::Instance->dropTest->SetValue(3);
    MenuManager::Instance->levelTest->SetTextWithoutNotify("7");
    Tap("goLevelTest");
    world->Step();
    ASSERT_EQ(world->ActiveSceneName(), "GamePlay");
    EXPECT_EQ(GameManager::Instance->currentChapter, Chapter::Human);
    // The jump works by storing the typed level under the chapter's key. GamePlay then picks it up
    // like ordinary progress, which is why currentLevel is 7.
    EXPECT_EQ(PlayerPrefs::GetInt("mLevelHuman", -1), 7);
    ASSERT_NE(GamePlayManager::Instance, nullptr);
    EXPECT_EQ(GamePlayManager::Instance->currentLevel, 7);
    EXPECT_EQ(CountLevels(), 1);
}

TEST_F(MenuTest, DeveloperJumpMapsIndicesAndRejectsNonNumbers) {
    DevOptions::SetEnabled(true);
    struct Case {
        int index;
        const char* typed;
        Chapter chapter;  // currentChapter afterwards (starts at Max)
        bool loads;
    };
    // The chapter changes even when the text is rejected: index 3 with "7a" leaves currentChapter
    // at Human, yet stores nothing and stays in the menu. The check is stricter than std::stoi,
    // which would read both "7a" and " 7" as 7.
    const std::vector<Case> cases = {
        {0, "12", Chapter::Max, true},     {1, "3", Chapter::Cheating, true},  {2, "4", Chapter::Circle, true},
        {4, "5", Chapter::Around, true},   {3, "", Chapter::Human, false},     {3, "7a", Chapter::Human, false},
        {2, " 7", Chapter::Circle, false}, {1, "x", Chapter::Cheating, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " '" + c.typed + "'");
        // Whether the key exists is what tells an accepted jump from a rejected one, so none may
        // be left from an earlier case.
        PlayerPrefs::DeleteAll();
        OpenMenu();
        // A known starting chapter makes the switch visible. For index 0 the result is the same as
        // the start, so there the stored key carries the proof.
        GameManager::Instance->currentChapter = Chapter::Max;
        MenuManager::Instance->dropTest->SetValue(c.index);
        MenuManager::Instance->levelTest->SetTextWithoutNotify(c.typed);
        MenuManager::Instance->goLevelTest();
        world->Step();
        EXPECT_EQ(GameManager::Instance->currentChapter, c.chapter);
        EXPECT_EQ(PlayerPrefs::HasKey(GameManager::LevelKey(c.chapter)), c.loads);
        if (c.loads) {
            // Reached just for accepted texts, because std::stoi throws on "" and "x".
            EXPECT_EQ(PlayerPrefs::GetInt(GameManager::LevelKey(c.chapter)), std::stoi(c.typed));
        }
        EXPECT_EQ(world->ActiveSceneName(), c.loads ? "GamePlay" : "Menu1");
    }
}

TEST_F(MenuTest, DeveloperJumpIsHiddenWithoutTheDeveloperOption) {
    OpenMenu();
    EXPECT_FALSE(Shown("dropTest"));
    EXPECT_FALSE(Shown("levelTest"));
    EXPECT_FALSE(Shown("goLevelTest"));
    // Proves that the menu itself is there, so the three hidden controls are not missing because
    // nothing was built.
    EXPECT_TRUE(Shown("ClickButtonTapToStart"));
}

TEST_F(MenuTest, SettingsPopupTogglesShowTheStoredState) {
    // Just the sound is stored as off. Music and vibration have no key and therefore start as on.
    OpenMenu({{"mSound", 0}});
    EXPECT_FALSE(Shown("popupSetting"));
    Tap("ClickButtonSetting");
    ASSERT_TRUE(Shown("popupSetting"));
    EXPECT_TRUE(Shown("musicOn"));  // music defaults to on
    EXPECT_FALSE(Shown("musicOff"));
    EXPECT_FALSE(Shown("soundOn"));
    EXPECT_TRUE(Shown("soundOff"));

    Tap("ButtonMusic");
    // The fallback is the opposite of the expected value, so a key that was never written fails
    // the check.
    EXPECT_EQ(PlayerPrefs::GetInt("mMusic", 1), 0);
    EXPECT_FALSE(Shown("musicOn"));
    EXPECT_TRUE(Shown("musicOff"));
    Tap("ButtonSound");
    // Sound started as off, so its first tap turns it on, while the first tap on music and
    // vibration turns them off.
    EXPECT_TRUE(Shown("soundOn"));
    Tap("ButtonVibrate");
    EXPECT_EQ(PlayerPrefs::GetInt("mVibrate", 1), 0);
    EXPECT_TRUE(Shown("vibrateOff"));

    Tap("ClickButtonCloseSetting");
    EXPECT_FALSE(Shown("popupSetting"));
}

TEST_F(MenuTest, TapToStartContinuesTheMainLineAfterAChapter) {
    OpenMenu({{"mLevelMax", 5}, {"mLevelCheating", 3}});
    GameManager::Instance->currentChapter = Chapter::Cheating;  // as after playing that chapter
    // The tap has to set the chapter back to Max before the scene loads. Otherwise Cheating would
    // open at its stored level 3 instead of the main line at 5.
    Tap("ClickButtonTapToStart");
    world->Step();
    ASSERT_EQ(world->ActiveSceneName(), "GamePlay");
    EXPECT_EQ(GameManager::Instance->currentChapter, Chapter::Max);
    EXPECT_EQ(GamePlayManager::Instance->currentLevel, 5);
    EXPECT_EQ(PlayerPrefs::GetInt("mLevelCheating"), 3);
}

TEST_F(MenuTest, CharacterIsRebuiltAsALoopingSkeleton) {
    OpenMenu();
    world->RunFor(0.1f);
    MenuManager& menu = *MenuManager::Instance;
    ASSERT_NE(menu.anim, nullptr);
    // The first character is hidden but not destroyed, since its local height is still used to
    // place the new one.
    EXPECT_FALSE(Engine::IsActiveSelf(menu.anim->gameObject));
    ASSERT_NE(menu.spineNew, nullptr);
    EXPECT_EQ(Engine::TransformOf(menu.spineNew)->Parent(), menu.parentC);
    // An exact comparison is fine here, because the height is expected to be taken over unchanged.
    EXPECT_EQ(Engine::TransformOf(menu.spineNew)->LocalPosition().y, menu.anim->transform->LocalPosition().y);
    EXPECT_NE(menu.spineDataNew, nullptr);
    auto* skeleton = Engine::ComponentOf<Engine::SkeletonAnimation>(menu.spineNew);
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->skeletonDataAsset, menu.spineDataNew);
    Engine::TrackEntry* entry = skeleton->AnimationState().GetCurrent(0);
    // GetCurrent gives null when nothing plays on the track, so this must hold before the name and
    // the loop flag are read.
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->AnimationName(), "WinAnimation");
    EXPECT_TRUE(entry->loop);
}

}  // namespace
