/*
 * Plays scenes of the game headlessly and checks the chapter progress numbers kept in the
 * preferences. The fixture points resources at the game's own content folder, switches ads to the
 * scripted network and gives each test a new world. Tests then write a stored number, load the
 * Splash scene and go on to GamePlay or Menu1 from there, driving play with injected touches and
 * simulated time. Preferences, the resource cache and the ad state are process-wide, so they are
 * reset both before and after each test.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "ads/AdController.h"
#include "engine/EngineSetup.h"
#include "engine/core/ObjectInfo.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/data/Resources.h"
#include "engine/input/Input.h"
#include "engine/settings/PlayerPrefs.h"
#include "engine/ui/UIRect.h"
#include "platform/ads/AdMediation.h"
#include "platform/ads/AdSettings.h"
#include "platform/ads/AdTypes.h"
#include "platform/ads/ScriptedAdNetwork.h"
#include "shell/GameManager.h"
#include "shell/GamePlayManager.h"
#include "shell/GameTypes.h"

using Engine::PlayerPrefs;
using Platform::AdMediation;

namespace {

// Stored chapter progress around a chapter's end, played on the real
// templates (not the suite's fixtures) through injected touches.
class StoredProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::RegisterEngineTypes();
        RegisterGameTypes();
        previousContent = Engine::Resources::ContentDir();
        // The cache is cleared after the folder changes, because entries loaded from the previous
        // folder could otherwise be served under the same names.
        Engine::Resources::SetContentDir(std::filesystem::path(GAME_SOURCE_DIR) / "content");
        Engine::Resources::ClearCache();
        Platform::AdSettings s;
        s.mode = Platform::AdMode::Scripted;
        AdMediation::Reset(s);
        AdController::ResetForTesting();
        PlayerPrefs::DeleteAll();
        world = std::make_unique<Engine::World>();
        Engine::AddEngineModules(*world, true);
    }
    void TearDown() override {
        // The world goes first, while the ad state and preferences it was using are still in
        // place; the wipe that follows then covers whatever was stored during the test.
        world.reset();
        AdMediation::Reset();
        AdController::ResetForTesting();
        PlayerPrefs::DeleteAll();
        Engine::Resources::SetContentDir(previousContent);
        Engine::Resources::ClearCache();
    }
    void StartSplash() {
        // ASSERT macros return from the enclosing function, which is why this helper returns void,
        // while StartGamePlay, with its reference result, has to use EXPECT.
        ASSERT_TRUE(world->LoadSceneNow("Splash"));
        world->Step();
        ASSERT_NE(GameManager::Instance, nullptr);
    }
    GamePlayManager& StartGamePlay(Chapter chapter, int level) {
        StartSplash();
        GameManager::Instance->currentChapter = chapter;
        // The level is written after Splash has run and before GamePlay loads, so the start-up
        // healing has already happened and the new scene finds this number.
        PlayerPrefs::SetInt(GameManager::LevelKey(chapter), level);
        EXPECT_TRUE(world->LoadSceneNow("GamePlay"));
        world->Step();
        return *GamePlayManager::Instance;
    }
    /// Screen pixel of a world point (camera 100 px per unit, frame 720x1280).
    static Engine::Vector2 Screen(Engine::Vector3 w) { return {360.0f + w.x * 100.0f, 640.0f - w.y * 100.0f}; }

    std::unique_ptr<Engine::World> world;
    std::filesystem::path previousContent;
};

TEST_F(StoredProgressTest, FindingTheItemAfterASkipOnTheChaptersLastLevelStoresCountPlusOneOnce) {
    GamePlayManager& gm = StartGamePlay(Chapter::Human, 25);  // an X-ray level, the chapter's last
    Engine::GameObject* prize = world->Find("treasure");
    ASSERT_NE(prize, nullptr);
    ASSERT_EQ(gm.gameState, GameState::Playing);

    // The scripted network finishes a load only when told to; the step after it lets the world
    // react before the skip button is looked up.
    AdMediation::Scripted()->CompleteLoad(Platform::AdTypes::REWARDED_VIDEO);
    world->Step();
    Engine::GameObject* skip = world->Find("btnSkip");
    ASSERT_NE(skip, nullptr);
    const Engine::Rect r = Engine::ComponentOf<Engine::UIRect>(skip)->ScreenRect();
    // Pressing the centre of the button's on-screen rectangle keeps the test independent of where
    // the layout puts it.
    Engine::Input::InjectPointerDown({r.x + r.width / 2, r.y + r.height / 2});
    Engine::Input::InjectPointerUp();
    world->RunFor(0.1f);
    ASSERT_TRUE(AdMediation::Scripted()->FinishVideo());
    AdMediation::Scripted()->CloseVideo();
    world->RunFor(0.2f);
    // The skip alone has already moved the stored number from 25 to 26, one past the last level;
    // the rest of the test checks that it stays there.
    ASSERT_EQ(PlayerPrefs::GetInt("mLevelHuman", 0), 26);

    // Within the two seconds before the popup the player finds the item: the
    // glass sits 0.8 units above the finger.
    const Engine::Vector3 at = Engine::TransformOf(prize)->Position();
    // For an item at world (1, 2) the finger goes to (1, 1.2), which Screen turns into pixel (460,
    // 520).
    Engine::Input::InjectPointerDown(Screen({at.x, at.y - 0.8f, 0}));
    world->Step();
    // A shift of 0.02 units is 2 pixels: enough to send a move event while the glass stays
    // practically on the item.
    Engine::Input::InjectPointerMove(Screen({at.x + 0.02f, at.y - 0.8f, 0}));
    world->RunFor(0.3f);
    Engine::Input::InjectPointerUp();
    world->RunFor(0.2f);

    EXPECT_EQ(PlayerPrefs::GetInt("mLevelHuman", 0), 26) << "a skipped level is not won afterwards";
    EXPECT_EQ(gm.gameState, GameState::Playing);
    // About 0.7 seconds have passed since the video closed, so two more seconds go safely beyond
    // the popup's delay.
    world->RunFor(2.0f);
    ASSERT_NE(world->Find("popupCompleteChapter"), nullptr);
    EXPECT_TRUE(Engine::IsActiveInHierarchy(world->Find("popupCompleteChapter")));
    EXPECT_EQ(PlayerPrefs::GetInt("mLevelHuman", 0), 26);
}

TEST_F(StoredProgressTest, StoredNumbersPastAChaptersEndAreHealedOnceAtStart) {
    const struct {
        const char* key;
        int stored;
        int expected;
    } cases[] = {
        {"mLevelHuman", 27, 26},  {"mLevelHuman", 26, 26}, {"mLevelHuman", 12, 12},  {"mLevelCheating", 90, 51},
        {"mLevelAround", 21, 21}, {"mLevelMax", 700, 601}, {"mLevelCircle", 27, 26},
    };
    // Numbers above a chapter's last level plus one are cut down to it, as 90 becomes 51 for
    // mLevelCheating; numbers at or below it, such as 12 or 21, must come back unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key + std::string(" = ") + std::to_string(c.stored));
        // Each case starts from a fresh world and empty preferences, and the number must be stored
        // before StartSplash because that is where healing takes place.
        world.reset();
        world = std::make_unique<Engine::World>();
        Engine::AddEngineModules(*world, true);
        PlayerPrefs::DeleteAll();
        PlayerPrefs::SetInt(c.key, c.stored);
        StartSplash();
        EXPECT_EQ(PlayerPrefs::GetInt(c.key, 0), c.expected);
        EXPECT_FALSE(PlayerPrefs::HasKey("mLevelMax") && std::string(c.key) != "mLevelMax")
            << "absent keys stay absent (a chapter without progress keeps its lock rule)";
    }
}

}  // namespace

namespace {
TEST_F(StoredProgressTest, AHealedChapterShowsItsCompleteTickInTheMenuAgain) {
    // 27 is one more than a finished 25-level chapter stores, so the tick can appear only if
    // Splash has corrected it before the menu loads.
    PlayerPrefs::SetInt("mLevelHuman", 27);  // left by the old skip-then-win fault
    StartSplash();
    ASSERT_TRUE(world->LoadSceneNow("Menu1"));
    world->Step();
    Engine::GameObject* human = world->Find("chapterHuman");
    ASSERT_NE(human, nullptr);
    Engine::GameObject* tick = Engine::TransformOf(human)->Find("complete")
                                   ? Engine::TransformOf(human)->Find("complete")->gameObject
                                   : nullptr;
    ASSERT_NE(tick, nullptr);
    EXPECT_TRUE(Engine::IsActiveInHierarchy(tick));
    EXPECT_EQ(PlayerPrefs::GetInt("mLevelHuman", 0), 26);
}
}  // namespace
