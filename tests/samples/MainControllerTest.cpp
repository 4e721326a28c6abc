// The services sample scene, loaded and tapped the way the app runs it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/EngineSetup.h"
#include "engine/core/ObjectInfo.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/log/Debug.h"
#include "engine/render/DisplayModule.h"
#include "engine/ui/Button.h"
#include "engine/ui/UIRect.h"
#include "engine/web/WebRequest.h"
#include "samples/MainController.h"
#include "samples/SampleTypes.h"
#include "services/social/FacebookHelper.h"

namespace {

using namespace Engine;
using ZendrikSDK::SocialPlatforms::FacebookHelper;

// Kept at file scope because the log sink is set as a plain function pointer, which cannot carry
// state. SetUp empties it, so a test sees just its own lines.
std::vector<std::pair<LogLevel, std::string>> lines;
void Capture(LogLevel level, std::string_view message) { lines.emplace_back(level, std::string(message)); }

bool Logged(const std::string& fragment) {
    for (const auto& [level, line] : lines) {
        if (line.find(fragment) != std::string::npos) return true;
    }
    return false;
}

class MainControllerTest : public ::testing::Test {
protected:
    // The types are registered before the scene that uses them is loaded, and the sink is set
    // before the world is built, so messages from loading are captured too. The half second of
    // running lets the scene settle before the first tap.
    void SetUp() override {
        RegisterEngineTypes();
        ZendrikSDK::Samples::RegisterSampleTypes();
        lines.clear();
        Debug::SetCaptureSink(&Capture);
        world = std::make_unique<World>();
        AddEngineModules(*world, true);
        ASSERT_TRUE(world->LoadSceneNow("ServicesSample"));
        world->RunFor(0.5f);
    }
    void TearDown() override {
        // Destroyed while the sink is still set, so messages from the teardown do not bypass it.
        world.reset();
        Debug::SetCaptureSink(nullptr);
    }

    // Presses the centre of the button's screen rectangle: with x 100 and width 40 the pointer
    // goes down at 120. The step between down and up gives each its own frame. A failed ASSERT
    // leaves this helper but not the calling test.
    void Tap(const std::string& path) {
        GameObject* button = world->Find(path);
        ASSERT_NE(button, nullptr) << path;
        auto* rect = Engine::ComponentOf<UIRect>(button);
        ASSERT_NE(rect, nullptr) << path;
        ASSERT_NE(Engine::ComponentOf<Button>(button), nullptr) << path;
        const Rect r = rect->ScreenRect();
        Input::InjectPointerDown({r.x + r.width / 2, r.y + r.height / 2});
        world->Step();
        Input::InjectPointerUp();
        world->Step();
    }

    std::unique_ptr<World> world;
};

TEST_F(MainControllerTest, LoginButtonHandsLoggingCallbacksToTheSocialHelperAndSendsNothing) {
    ASSERT_NE(world->Find("MainController"), nullptr);
    EXPECT_NE(Engine::ComponentOf<ZendrikSDK::Samples::MainController>(world->Find("MainController")), nullptr);
    // The helper is one shared instance, so callbacks left by earlier code would make the checks
    // after the tap pass without it.
    FacebookHelper::Instance().onLoginFailed = nullptr;
    FacebookHelper::Instance().onLoginSuccess = nullptr;

    Tap("Canvas/ButtonLogin");
    world->RunFor(0.2f);
    ASSERT_TRUE(FacebookHelper::Instance().onLoginFailed != nullptr);
    ASSERT_TRUE(FacebookHelper::Instance().onLoginSuccess != nullptr);
    EXPECT_FALSE(Logged("rest request url"));
    EXPECT_EQ(WebRequest::InFlight(), 0u);
    EXPECT_FALSE(Logged("Login success"));

    // Calls the callbacks by hand, since the tap sent no request that could trigger them.
    FacebookHelper::Instance().onLoginSuccess(false);
    EXPECT_TRUE(Logged("Login success"));
    FacebookHelper::Instance().onLoginFailed("no network");
    EXPECT_TRUE(Logged("login failed: no network"));
}

TEST_F(MainControllerTest, OtherButtonsDoNothing) {
    for (const char* path :
         {"Canvas/ButtonUpdateLeaderboard", "Canvas/ButtonGetLeaderboard", "Canvas/ButtonShowElapsedTime"}) {
        SCOPED_TRACE(path);
        Tap(path);
    }
    world->RunFor(0.2f);
    EXPECT_FALSE(Logged("rest request url"));
    // Covers everything logged since SetUp, scene loading included, so a warning from there fails
    // this test too.
    for (const auto& [level, line] : lines) {
        if (level >= LogLevel::Warning) ADD_FAILURE() << "logged: " << line;
    }
}

}  // namespace
