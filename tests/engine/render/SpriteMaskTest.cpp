/*
 * Checks that a sprite mask limits where a renderer shows, by probing pixels inside the mask,
 * outside it and beyond the picture. Blue means the red picture is hidden there, because the
 * backdrop shows through. The tests vary the interaction mode and the mask's state, position and
 * alpha.
 */
#include "engine/render/SpriteMask.h"
#include "tests/engine/render/RenderFixture.h"

namespace Engine::Testing {
namespace {

// A blue backdrop, a 400x400 red picture over it, and a 200x200 mask at the
// centre: frame (360, 640) is inside the mask, (360 + 150, 640) only on the picture.
class SpriteMaskTest : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        // Order -10 puts the backdrop behind the picture, which keeps order 0.
        AddSprite("backdrop", SolidSprite(720, 1280, BLUE), {0, 0, 0})->sortingOrder = -10;
        hidden = AddSprite("hidden", SolidSprite(400, 400, RED), {0, 0, 0});
        GameObject* lens = GameObject::Create("lens");
        mask = lens->AddComponent<SpriteMask>();
        mask->sprite = SolidSprite(200, 200, Color::White());
    }
    SpriteRenderer* hidden = nullptr;
    SpriteMask* mask = nullptr;
};

struct MaskCase {
    const char* name;
    SpriteMaskInteraction mode;
    bool maskOn;
    // Colours expected on the picture within the mask's area and outside it.
    Color inside, outside;
};

TEST_F(SpriteMaskTest, RenderersShowInsideOrOutsideTheMask) {
    const MaskCase cases[] = {
        {"no interaction ignores the mask", SpriteMaskInteraction::None, true, RED, RED},
        {"inside only", SpriteMaskInteraction::VisibleInsideMask, true, RED, BLUE},
        {"outside only", SpriteMaskInteraction::VisibleOutsideMask, true, BLUE, RED},
        {"inside with the mask off shows nothing", SpriteMaskInteraction::VisibleInsideMask, false, BLUE, BLUE},
        {"outside with the mask off shows all", SpriteMaskInteraction::VisibleOutsideMask, false, RED, RED},
    };
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The objects are shared by all cases, so each case sets both the mode and the mask's
        // state, leaving nothing over from the one before.
        hidden->maskInteraction = c.mode;
        mask->SetEnabled(c.maskOn);
        Frame();
        EXPECT_TRUE(PixelIs(360, 640, c.inside));
        // The mask covers x 260..459 and the picture 160..559, so 445 is inside the mask, 510 only
        // on the picture and 600 on neither.
        EXPECT_TRUE(PixelIs(445, 640, c.inside));  // just inside the mask's edge
        EXPECT_TRUE(PixelIs(510, 640, c.outside));
        EXPECT_TRUE(PixelIs(600, 640, BLUE));  // beyond the picture
    }
}

TEST_F(SpriteMaskTest, MaskFollowsItsObjectAndKeepsDrawOrder) {
    hidden->maskInteraction = SpriteMaskInteraction::VisibleInsideMask;
    mask->transform->SetPosition({1, 0, 0});  // covers frame x 360..559, y 540..739
    // Drawn after the masked run: must stay on top of it, unmasked.
    AddSprite("front", SolidSprite(40, 40, GREEN), {1, 0, 0})->sortingOrder = 5;
    Frame();
    EXPECT_TRUE(PixelIs(460, 640, GREEN));
    EXPECT_TRUE(PixelIs(430, 640, RED));
    EXPECT_TRUE(PixelIs(340, 640, BLUE));
    // The green square covers x 440..479 and y 620..659, in the middle of the red area, so it
    // doesn't change the red bounds.
    const Box red = BoundsOfColor(RED);
    EXPECT_EQ(red.minX, 360);
    EXPECT_EQ(red.maxX, 559);
    EXPECT_EQ(red.minY, 540);
    EXPECT_EQ(red.maxY, 739);
}

TEST_F(SpriteMaskTest, AlphaBelowTheCutoffDoesNotMask) {
    auto t = SolidTexture(200, 200, Color::White());
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 100; ++x) t->SetPixel(x, y, {1, 1, 1, 0.1f});  // left half faint
    mask->sprite = Sprite::Create(t);
    mask->alphaCutoff = 0.2f;
    hidden->maskInteraction = SpriteMaskInteraction::VisibleInsideMask;
    Frame();
    // The faint half lies at x 260..359 with alpha 0.1, below the cutoff of 0.2, so it lets
    // nothing through. The opaque half at 420 still does.
    EXPECT_TRUE(PixelIs(300, 640, BLUE));
    EXPECT_TRUE(PixelIs(420, 640, RED));
}

}  // namespace
}  // namespace Engine::Testing
