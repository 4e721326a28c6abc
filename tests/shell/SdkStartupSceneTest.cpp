// The SDK's components of the first scene: they outlive the splash, exist
// once, and route test links.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/app/Application.h"
#include "engine/core/AttachComponent.h"
#include "engine/web/BackendAddress.h"
#include "platform/attribution/InstallAttribution.h"
#include "platform/servicesplatform/ServicesPlatform.h"
#include "services/AnalyticsCalls.h"
#include "services/remoteconfig/RemoteConfigManager.h"
#include "services/social/GameServices.h"
#include "services/startup/DeeplinkTest.h"
#include "services/startup/SDKInitializer.h"
#include "services/startup/ServicesInit.h"
#include "shell/EscapeManager.h"
#include "shell/effects/AnimationPopup.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/LogCapture.h"

namespace {

using ZendrikSDK::DeeplinkTest;
using ZendrikSDK::SDKInitializer;
using ZendrikSDK::ServicesInit;
using ZendrikSDK::SocialPlatforms::GameServices;

// Runs the splash and the scenes after it against a throwaway data folder, with the SDK's static
// state reset before each test. That state and the application's data path and launch link belong
// to the process, not to the world, so a test would otherwise see what the one before it left. A
// test sets its link or log capture first, then starts the splash, then advances the world before
// it looks at components, scene names or log lines.
class SdkStartupSceneTest : public ShellFixture {
protected:
    void SetUp() override {
        previousData = Engine::Application::PersistentDataPath();
        // mkdtemp overwrites the six X's in this buffer, so afterwards the same string holds the
        // real folder path.
        std::string pattern = (std::filesystem::temp_directory_path() / "sdk-scene-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dataDir = pattern;
        Engine::Application::SetPersistentDataPath(dataDir);
        Engine::Application::SetLaunchLink("");
        Engine::BackendAddress::Set("");
        Platform::ServicesPlatform::Reset();
        Platform::InstallAttribution::Reset();
        ZendrikSDK::RemoteConfigManager::Reset();
        ZendrikSDK::AnalyticsCalls::Reset();
        GameServices::ResetForTests();
        // Comes last, so that the shell fixture starts with the fresh folder and the cleared state
        // already in place.
        ShellFixture::SetUp();
    }
    void TearDown() override {
        // The shell fixture goes down while the data folder still exists; the old path is back
        // before the folder is deleted.
        ShellFixture::TearDown();
        Engine::Application::SetLaunchLink("");
        Engine::Application::SetPersistentDataPath(previousData);
        // With an error code, a failed delete does not throw out of the teardown.
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
        GameServices::ResetForTests();
    }

    template <class T>
    std::size_t Count() const {
        return world->FindObjectsOfType<T>(true).size();
    }

    std::filesystem::path dataDir;
    std::filesystem::path previousData;
};

TEST_F(SdkStartupSceneTest, StartUpComponentsOutliveTheSplashAndExistOnce) {
    // Capturing starts before the splash, so the counts at the end cover both openings of the
    // scene.
    LogCapture log;
    StartSplash();
    auto* initializer = world->FindObjectOfType<SDKInitializer>();
    ASSERT_NE(initializer, nullptr);
    EXPECT_EQ(initializer->initOrder, (std::vector<ZendrikSDK::ThirdPartySDK>{
                                          ZendrikSDK::ThirdPartySDK::APPSFLYER, ZendrikSDK::ThirdPartySDK::FIREBASE,
                                          ZendrikSDK::ThirdPartySDK::ZDK_SERVICES}));
    world->RunFor(4.1f);
    ASSERT_EQ(world->ActiveSceneName(), "GamePlay");
    EXPECT_EQ(world->FindObjectOfType<SDKInitializer>(), initializer);
    EXPECT_NE(GameServices::Instance(), nullptr);
    EXPECT_EQ(Count<ServicesInit>(), 1u);
    EXPECT_NE(DeeplinkTest::Instance, nullptr);
    // SetUp cleared the launch link, so the handler reports its no-link text.
    EXPECT_EQ(DeeplinkTest::deeplinkURL, "[none]");

    // The first scene opened again: still one of each.
    ASSERT_TRUE(world->LoadSceneNow("Splash"));
    world->Step();
    EXPECT_EQ(Count<SDKInitializer>(), 1u);
    EXPECT_EQ(Count<GameServices>(), 1u);
    EXPECT_EQ(Count<ServicesInit>(), 1u);
    EXPECT_EQ(Count<DeeplinkTest>(), 1u);
    // A count of one would also pass if the new copy had replaced the old; the same pointer shows
    // that the first one stayed.
    EXPECT_EQ(world->FindObjectOfType<SDKInitializer>(), initializer);
    // The copies did not start anything: one registration, one sequence.
    world->RunFor(0.5f);
    EXPECT_EQ(log.Count("rest request url: /v3/games/players"), 1u);
    EXPECT_EQ(log.Count("Firebase: InitializeFirebase"), 1u);
}

TEST_F(SdkStartupSceneTest, TestLinksOpenMainPlay) {
    struct Case {
        const char* link;
        bool opens;
    };
    // The name is matched whole, between the first question mark and the next one or the end:
    // "scene1?x=1" opens, "scene2x" does not.
    for (const Case& c : {Case{"onelinepuzzle://open?scene2", true}, Case{"onelinepuzzle://open?scene1?x=1", true},
                          Case{"onelinepuzzle://open?scene3", false}, Case{"onelinepuzzle://open/scene2", false},
                          Case{"onelinepuzzle://open?scene2x", false}}) {
        SCOPED_TRACE(c.link);
        Engine::Application::SetLaunchLink("");
        // Each case leaves MainPlay first; otherwise the scene opened for "scene1" would still be
        // active when "scene3" is checked.
        ASSERT_TRUE(world->LoadSceneNow("Menu1"));
        world->Step();
        if (!DeeplinkTest::Instance) StartSplash();
        Engine::Application::OpenLink(c.link);
        world->Step();
        world->Step();
        // The link is recorded even when it opens nothing.
        EXPECT_EQ(DeeplinkTest::deeplinkURL, c.link);
        EXPECT_EQ(world->ActiveSceneName() == "MainPlay", c.opens) << world->ActiveSceneName();
    }
}

TEST_F(SdkStartupSceneTest, TheLinkThatOpenedTheAppIsHandledOnce) {
    // Must be set before the splash starts, and after SetUp, which clears it.
    Engine::Application::SetLaunchLink("onelinepuzzle://open?scene2");
    int loads = 0;
    // Counts the loads, since the final scene name alone could not reveal a second one.
    world->AddSceneLoadedListener([&](const std::string& name) { loads += name == "MainPlay" ? 1 : 0; });
    StartSplash();
    // Half a second is far less than the 4.1 seconds the plain splash test runs to reach GamePlay.
    world->RunFor(0.5f);
    EXPECT_EQ(world->ActiveSceneName(), "MainPlay");
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(DeeplinkTest::deeplinkURL, "onelinepuzzle://open?scene2");
}

// No splash is started here, so both lookups are empty until the test adds the components itself.
TEST_F(SdkStartupSceneTest, EscapeManagerAndAnimationPopupAreSceneSingletons) {
    // The scene singleton finds a live one and never makes one on demand.
    EXPECT_EQ(EscapeManager::Instance(), nullptr);
    EXPECT_EQ(AnimationPopup::Instance(), nullptr);
    auto* escape = Engine::AddComponentTo<EscapeManager>(*world->CreateObject("escape"));
    auto* popup = Engine::AddComponentTo<AnimationPopup>(*world->CreateObject("popup"));
    EXPECT_EQ(EscapeManager::Instance(), escape);
    EXPECT_EQ(AnimationPopup::Instance(), popup);
}

}  // namespace
