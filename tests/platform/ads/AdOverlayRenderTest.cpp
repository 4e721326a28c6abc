/*
 * Renders ads over a game screen filled with plain green and samples pixels, so a pixel that is
 * not green must come from an ad. Loads and closings are scripted, and Frame has to run after each
 * change before pixels are read.
 */
#include <gtest/gtest.h>

#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/UIRect.h"
#include "platform/ads/AdMediation.h"
#include "platform/ads/AdTypes.h"
#include "platform/ads/ScriptedAdNetwork.h"
#include "tests/engine/render/RenderFixture.h"

namespace Platform::Testing {
namespace {

class AdOverlayRenderTest : public Engine::Testing::RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        AdSettings s;
        s.mode = AdMode::Scripted;
        AdMediation::Reset(s);
        AdMediation::Initialize("0123456789abcdef0123456789abcdef0123456789abcdef", 195, true);
        // A game canvas with a high order of its own: the ads still draw over it.
        Engine::GameObject* game = Engine::GameObject::Create("GameCanvas");
        game->AddComponent<Engine::Canvas>()->sortingOrder = 100;
        Engine::GameObject* panel = Engine::GameObject::Create("panel", game->transform);
        // Meant to cover the whole 720 by 1280 picture that the sample points below assume.
        panel->AddComponent<Engine::UIRect>()->size = {720, 1280};
        panel->AddComponent<Engine::Image>()->color = GREEN;
    }
    void TearDown() override { AdMediation::Reset(); }
    static constexpr Engine::Color GREEN{0.0f, 1.0f, 0.0f, 1.0f};
};

TEST_F(AdOverlayRenderTest, BannerStripAndFullScreenCardDrawOverTheGame) {
    AdMediation::Scripted()->CompleteLoad(AdTypes::BANNER_VIEW);
    AdMediation::Show(AdTypes::BANNER_BOTTOM, "default");
    Frame();
    EXPECT_TRUE(PixelIs(360, 600, GREEN));
    // y grows downwards and the strip starts near row 1180, so rows 1179 and 1181 lie on either
    // side of its edge. The last sample checks the opposite corner.
    EXPECT_TRUE(PixelIs(5, 1179, GREEN));  // just above the strip
    EXPECT_FALSE(PixelIs(5, 1181, GREEN));
    EXPECT_FALSE(PixelIs(715, 1279, GREEN));

    AdMediation::Scripted()->CompleteLoad(AdTypes::REWARDED_VIDEO);
    ASSERT_TRUE(AdMediation::Show(AdTypes::REWARDED_VIDEO));
    Frame();
    // This point was green under the banner alone, so the change is due to the full-screen ad.
    EXPECT_FALSE(PixelIs(20, 300, GREEN));  // the backdrop covers everything
    display.SaveScreenshot(std::string(GAME_BINARY_DIR) + "/ad_overlay_rewarded.png");
    AdMediation::Scripted()->CloseVideo();
    Frame();
    // Green here again shows that closing removes the backdrop as well as the card.
    EXPECT_TRUE(PixelIs(20, 300, GREEN));
}

}  // namespace
}  // namespace Platform::Testing
