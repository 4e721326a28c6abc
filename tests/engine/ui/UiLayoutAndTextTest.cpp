/*
 * Checks where UI rectangles land on the 720x1280 frame and what images and text draw inside them.
 * Rectangles are compared through ScreenRect without rendering, while fill and text are rendered
 * and measured by the bounds of matching pixels. Anchors and positions count y upwards, but screen
 * rectangles and pixels count it downwards from the top, so the expected numbers are flipped
 * vertically. Pixel bounds include both end pixels, which is why a range of 160 to 259 is 100
 * pixels wide.
 */
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "tests/engine/render/RenderFixture.h"

namespace Engine::Testing {
namespace {

class UiLayoutAndTextTest : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        canvas = GameObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
    }
    // A null parent means the canvas itself, so anchors then refer to the whole frame.
    UIRect* AddRect(const char* name, Transform* parent, Vector2 anchor, Vector2 pivot, Vector2 pos, Vector2 size) {
        GameObject* go = GameObject::Create(name, parent ? parent : canvas->transform);
        auto* r = go->AddComponent<UIRect>();
        r->anchor = anchor, r->pivot = pivot, r->anchoredPosition = pos, r->size = size;
        return r;
    }
    GameObject* canvas = nullptr;
};

// The pivot is the point of the rectangle that is placed at anchor plus position. In the last
// table row the bottom edge sits at 1280 - 40 = 1240, so the top is 1240 - 100 = 1140 and the left
// edge 720 - 200 = 520.
TEST_F(UiLayoutAndTextTest, RectanglesFollowAnchorPivotAndParent) {
    struct Case {
        const char* name;
        Vector2 anchor, pivot, pos, size;
        Rect screen;
    } cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {310, 615, 100, 50}},
        {"top-left corner", {0, 1}, {0, 1}, {10, -20}, {100, 50}, {10, 20, 100, 50}},
        {"bottom-right, up is positive y", {1, 0}, {1, 0}, {0, 40}, {200, 100}, {520, 1140, 200, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AddRect("r", nullptr, c.anchor, c.pivot, c.pos, c.size)->ScreenRect(), c.screen);
    }
    UIRect* panel = AddRect("panel", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 400});  // 160..560, 440..840
    UIRect* child = AddRect("child", panel->transform, {1, 1}, {1, 1}, {0, 0}, {50, 50});
    // Anchor and pivot are both the top right corner, so the child ends at the panel's corner 560,
    // 440 and starts 50 pixels to the left, at 510.
    EXPECT_EQ(child->ScreenRect(), (Rect{510, 440, 50, 50}));
    // The panel shrinks around its pivot in the centre, and the child shrinks with it: 25 pixels
    // wide, still touching the right edge, so its x is 460 - 25 = 435.
    panel->transform->SetLocalScale({0.5f, 0.5f, 1});  // 260..460, 540..740
    EXPECT_EQ(panel->ScreenRect(), (Rect{260, 540, 200, 200}));
    EXPECT_EQ(child->ScreenRect(), (Rect{435, 540, 25, 25}));
}

TEST_F(UiLayoutAndTextTest, FilledImageShowsItsFraction) {
    UIRect* bar = AddRect("bar", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 40});  // x 160..560
    auto* image = bar->gameObject->AddComponent<Image>();
    image->sprite = SolidSprite(8, 8, {0, 1, 0, 1});
    image->type = ImageType::Filled;
    image->fillAmount = 0.25f;
    Frame();
    const Box green = BoundsOfColor({0, 1, 0, 1});
    EXPECT_EQ(green.minX, 160);
    // A quarter of 400 is 100 pixels, filled from the left: 160 to 259, give or take one for
    // rounding at the cut edge.
    EXPECT_NEAR(green.maxX, 259, 1);
    EXPECT_EQ(green.minY, 620);
    EXPECT_EQ(green.maxY, 659);
}

TEST_F(UiLayoutAndTextTest, TextIsPlacedByItsAlignment) {
    UIRect* r = AddRect("label", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 200});  // x 60..660, y 540..740
    auto* text = r->gameObject->AddComponent<Text>();
    text->text = "HELLO";
    text->fontSize = 40;
    text->color = Color::White();
    struct Case {
        TextAnchor alignment;
        int column, row;
    } cases[] = {{TextAnchor::UpperLeft, 0, 0}, {TextAnchor::MiddleCenter, 1, 1}, {TextAnchor::LowerRight, 2, 2}};
    // The text is white, so the red channel is enough to find it; the threshold leaves out faint
    // edge pixels.
    auto lit = [](Color32 p) { return p.r > 128; };
    int firstWidth = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.alignment));
        text->alignment = c.alignment;
        Frame();
        const Box b = BoundsOf(lit);
        ASSERT_FALSE(b.Empty());
        const int w = b.maxX - b.minX + 1;
        // The first case sets the reference width. Alignment may move the text but must not change
        // how wide it is drawn.
        if (firstWidth < 0) firstWidth = w;
        EXPECT_EQ(w, firstWidth);
        EXPECT_GT(w, 100);
        EXPECT_LT(w, 200);
        EXPECT_GE(b.minX, 60);
        EXPECT_LE(b.maxX, 660);
        EXPECT_GE(b.minY, 540);
        EXPECT_LE(b.maxY, 740);
        const int midX = (b.minX + b.maxX) / 2, midY = (b.minY + b.maxY) / 2;
        const int tolerance = 12;  // glyph side bearings and line spacing
        // Holds the distance from the left edge, the centre and the right edge in turn, and the
        // case's column picks the one that should be near 0. The rows below work the same way with
        // top, middle and bottom.
        const int expectX[] = {b.minX - 60, midX - 360, b.maxX - 660};
        const int expectY[] = {b.minY - 540, midY - 640, b.maxY - 740};
        EXPECT_NEAR(expectX[c.column], 0, tolerance);
        EXPECT_NEAR(expectY[c.row], 0, tolerance);
    }
}

TEST_F(UiLayoutAndTextTest, LongTextWrapsInsideItsWidthAndIsCached) {
    UIRect* r = AddRect("quest", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 400});  // x 210..510
    auto* text = r->gameObject->AddComponent<Text>();
    text->text = "Draw one line through every point of the picture";
    text->fontSize = 32;
    text->color = Color::White();
    text->bold = true;
    Frame();
    const Box b = BoundsOf([](Color32 p) { return p.r > 128; });
    ASSERT_FALSE(b.Empty());
    EXPECT_GE(b.minX, 210);
    EXPECT_LE(b.maxX, 510);
    // One line of 32 pixel text cannot be more than 96 pixels tall, so the text must have wrapped.
    EXPECT_GT(b.maxY - b.minY, 3 * 32);  // several lines

    // Asking again for the same width must return the identical result, not an equal one laid out
    // anew. SetText has to invalidate it at once, as no step runs in between.
    auto first = text->Rendered(300);
    EXPECT_EQ(text->Rendered(300), first);
    text->SetText("Level 2");
    EXPECT_NE(text->Rendered(300), first);
    text->SetText("");
    // Empty text has no rendering at all, so code that calls Rendered must expect null.
    EXPECT_EQ(text->Rendered(300), nullptr);
}

}  // namespace
}  // namespace Engine::Testing
