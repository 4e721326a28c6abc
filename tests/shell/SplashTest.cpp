/*
 * Follows the splash through its four-second countdown: how the loading bar fills, when the next
 * scene is requested, and which scene that is. The stored "isFirt" value decides the last point:
 * the first launch goes straight to level 1 and leaves it at 0, and with 0 the splash opens the
 * menu. Time advances only through Step and RunFor, so the checks can sit just before and after a
 * moment.
 */
#include <gtest/gtest.h>

#include "engine/core/ObjectInfo.h"
#include "engine/settings/PlayerPrefs.h"
#include "engine/ui/Slider.h"
#include "platform/analytics/AnalyticsService.h"
#include "platform/analytics/GameAnalyticsService.h"
#include "shell/GameManager.h"
#include "shell/GamePlayManager.h"
#include "shell/Splash.h"
#include "tests/shell/ShellFixture.h"

using Engine::PlayerPrefs;

namespace {
class SplashTest : public ShellFixture {};

// The game's own events: the SDK's start-up also logs the install's
// attribution ("appsflyer_..."), once per install.
std::vector<std::string> Names(const std::vector<Platform::AnalyticsEvent>& events) {
    std::vector<std::string> out;
    for (const auto& e : events)
        if (!e.name.starts_with("appsflyer_")) out.push_back(e.name);
    return out;
}
}  // namespace

TEST_F(SplashTest, FirstLaunchGoesToMainLineLevelOneAndLaterLaunchesToTheMenu) {
    StartSplash();
    // 3.9 s and then 4.1 s in total enclose the moment of the scene change.
    world->RunFor(3.9f);
    EXPECT_EQ(world->ActiveSceneName(), "Splash");
    world->RunFor(0.2f);
    EXPECT_EQ(world->ActiveSceneName(), "GamePlay");
    world->Step();
    // The default of -1 tells a missing key apart from a stored 0.
    EXPECT_EQ(PlayerPrefs::GetInt("isFirt", -1), 0);
    ASSERT_NE(GamePlayManager::Instance, nullptr);
    EXPECT_EQ(GamePlayManager::Instance->currentLevel, 1);
    EXPECT_TRUE(Shown("tutorial_lv1"));
    EXPECT_TRUE(Shown("Level1(Clone)"));
    // The whole list is compared, so a second level event would fail the test as well.
    EXPECT_EQ(Names(Platform::AnalyticsService::Journal().Events()), std::vector<std::string>{"levels_1"});
    EXPECT_EQ(Names(Platform::GameAnalyticsService::Journal().Events()), std::vector<std::string>{"levels_1"});

    // The next launch (same store, new scene load) opens the menu.
    ASSERT_TRUE(world->LoadSceneNow("Splash"));
    world->RunFor(4.1f);
    EXPECT_EQ(world->ActiveSceneName(), "Menu1");
}

TEST_F(SplashTest, BarStaysEmptyForTwoSecondsThenFills) {
    StartSplash();
    auto* bar = Engine::ComponentOf<Engine::Slider>(world->Find("sliderLoading"));
    ASSERT_NE(bar, nullptr);
    world->RunFor(1.5f);
    EXPECT_FLOAT_EQ(bar->value, 0.0f);
    world->RunFor(1.5f);  // 3 s in: 1 s left
    // The bar fills over the last two of the four seconds: at 3 s that is (3 - 2) / 2 = 0.5. The
    // tolerance allows for frame steps.
    EXPECT_NEAR(bar->value, 0.5f, 0.02f);
}

TEST_F(SplashTest, OneLongFrameFillsTheBarAndRequestsTheSceneOnce) {
    StartSplash();
    int loads = 0;
    // Added after StartSplash, so the load of the splash itself is not counted.
    world->AddSceneLoadedListener([&](const std::string&) { ++loads; });
    auto* bar = Engine::ComponentOf<Engine::Slider>(world->Find("sliderLoading"));
    auto* splash = world->FindObjectOfType<Splash>();
    ASSERT_NE(splash, nullptr);
    // Keep the bar and the countdown past the load to read them afterwards.
    world->DontDestroyOnLoad(world->Find("Canvas"));
    world->DontDestroyOnLoad(splash->gameObject);
    world->Step(10.0f);
    EXPECT_FLOAT_EQ(bar->value, 1.0f);
    EXPECT_TRUE(splash->isLoad);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(world->ActiveSceneName(), "GamePlay");
    // The splash object is still alive here, so a further second shows that it does not request
    // the scene again.
    world->RunFor(1.0f);
    EXPECT_EQ(loads, 1);
}

TEST_F(SplashTest, MenuTapToStartOpensTheMainLine) {
    PlayerPrefs::SetInt("isFirt", 0);
    StartSplash();
    // Starting from another chapter proves that the tap itself selects Chapter::Max.
    GameManager::Instance->currentChapter = Chapter::Human;
    world->RunFor(4.1f);
    ASSERT_EQ(world->ActiveSceneName(), "Menu1");
    world->Step();
    Tap("ClickButtonTapToStart");
    world->Step();
    EXPECT_EQ(world->ActiveSceneName(), "GamePlay");
    EXPECT_EQ(GameManager::Instance->currentChapter, Chapter::Max);
}
