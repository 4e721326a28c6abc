// Popups open over a level are drawn above every in-level card: each of their
// controls, painted a marker colour, shows that colour over its whole rectangle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/EngineSetup.h"
#include "engine/core/ObjectInfo.h"
#include "engine/core/Shown.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/math/Color.h"
#include "engine/render/DisplayModule.h"
#include "engine/ui/Image.h"
#include "engine/ui/UIRect.h"
#include "shell/GamePlayManager.h"
#include "tests/shell/ShellFixture.h"

namespace {

constexpr Engine::Color MARKER{1.0f, 0.0f, 1.0f, 1.0f};

class PopupLayerTest : public ShellFixture {
protected:
    /// Share of the control's rectangle (2 px in from its edges) that shows the marker.
    double MarkerShare(const std::string& control) {
        Engine::GameObject* object = world->Find(control);
        EXPECT_NE(object, nullptr) << control;
        if (!object) return 0.0;
        auto* image = Engine::ComponentOf<Engine::Image>(object);
        EXPECT_NE(image, nullptr) << control;
        if (!image) return 0.0;
        image->sprite = nullptr;  // a plain box of the marker colour
        image->color = MARKER;
        // The control's own label and icon are not what could cover it.
        for (int i = 0; i < Engine::TransformOf(object)->ChildCount(); ++i)
            Engine::SetShown(Engine::TransformOf(object)->GetChild(i)->gameObject, false);
        world->Step();
        int width = 0, height = 0;
        const auto pixels = world->GetModule<Engine::DisplayModule>()->display.ReadPixels(width, height);
        const Engine::Rect r = Engine::ComponentOf<Engine::UIRect>(object)->ScreenRect();
        int marked = 0, counted = 0;
        for (int y = static_cast<int>(r.y) + 2; y < static_cast<int>(r.YMax()) - 2; ++y)
            for (int x = static_cast<int>(r.x) + 2; x < static_cast<int>(r.XMax()) - 2; ++x) {
                if (x < 0 || y < 0 || x >= width || y >= height) continue;
                const auto p =
                    pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
                ++counted;
                marked += p.r > 245 && p.g < 10 && p.b > 245;
            }
        return counted ? static_cast<double>(marked) / counted : 0.0;
    }
};

TEST_F(PopupLayerTest, SettingsTogglesAreAboveTheQuestCardModeChipAndTutorialOverLevelsOfEveryMode) {
    // Fixture main-line levels: 1 draw (with its tutorial overlay), 2 erase,
    // 3 search, 4 drag, 5 X-ray.
    for (int level = 1; level <= 5; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        world.reset();
        world = std::make_unique<Engine::World>();
        Engine::AddEngineModules(*world, true);
        GamePlayManager& gm = StartGamePlay(Chapter::Max, level);
        gm.ClickButtonSetting();
        world->Step();
        for (const char* toggle : {"music", "sound", "vibrate"}) {
            ASSERT_TRUE(Shown(toggle)) << toggle;
            EXPECT_GT(MarkerShare(toggle), 0.99) << toggle << " is covered";
        }
    }
}

TEST_F(PopupLayerTest, TheChapterFinishedPopupIsAboveTheLevelAndItsCards) {
    GamePlayManager& gm = StartGamePlay(Chapter::Max, 1);
    gm.ClickButtonSetting();  // the toggles too stay under a full popup
    Engine::SetShown(gm.popupCompleteChapter, true);
    world->Step();
    EXPECT_GT(MarkerShare("ClickButtonCompleteChapter"), 0.99);
}

}  // namespace
