/*
 * Checks what sprite renderers put on the frame: draw order, placement, rotation, flipping,
 * visibility and blending, and the numbers behind sorting layer names. Most tests draw solid
 * squares and compare single pixels or the bounds of a colour with positions worked out from 100
 * frame pixels per world unit. The last test builds its own world and a real window, to check that
 * the same frame arrives there scaled down.
 */
#include "engine/input/EventPump.h"
#include "tests/engine/render/RenderFixture.h"

namespace Engine::Testing {
namespace {

using SpriteRenderTest = RenderFixture;

// Layer and order of two overlapping sprites; A is created before B, which decides when both are
// equal.
struct SortCase {
    const char* name;
    int layerA, orderA, layerB, orderB;
    bool aOnTop;
};

TEST_F(SpriteRenderTest, OverlapFollowsLayerThenOrderThenCreation) {
    const SortCase cases[] = {
        {"same layer and order: later creation on top", 0, 0, 0, 0, false},
        {"higher order on top", 0, 5, 0, 1, true},
        {"higher layer beats higher order", 1, -10, 0, 10, true},
        {"lower layer below", -1, 0, 0, -50, false},
    };
    for (const SortCase& c : cases) {
        SCOPED_TRACE(c.name);
        SpriteRenderer* a = AddSprite("A", SolidSprite(100, 100, RED), {0, 0, 0});
        // B sits 30 pixels to the right: A covers x 310..409 and B 340..439. So 385 lies in both,
        // 320 only in A and 430 only in B.
        SpriteRenderer* b = AddSprite("B", SolidSprite(100, 100, GREEN), {0.3f, 0, 0});
        a->sortingLayer = c.layerA, a->sortingOrder = c.orderA;
        b->sortingLayer = c.layerB, b->sortingOrder = c.orderB;
        Frame();
        EXPECT_TRUE(PixelIs(385, 640, c.aOnTop ? RED : GREEN));  // the overlap
        EXPECT_TRUE(PixelIs(320, 640, RED));                     // A alone
        EXPECT_TRUE(PixelIs(430, 640, GREEN));                   // B alone
        GameObject::Destroy(a->gameObject);
        GameObject::Destroy(b->gameObject);
        // The step clears out the destroyed pair, so the next case starts with an empty scene.
        world.Step();
    }
}

TEST_F(SpriteRenderTest, SpriteSitsAtItsWorldPositionWithPivotAndScale) {
    SpriteRenderer* sr = AddSprite("s", SolidSprite(100, 100, RED), {1, 0, 0});
    Frame();
    Box box = BoundsOfColor(RED);
    // World x = 1 is frame x 460, and the centred picture reaches 50 pixels to each side.
    EXPECT_EQ(box.minX, 410);
    EXPECT_EQ(box.maxX, 509);
    EXPECT_EQ(box.minY, 590);
    EXPECT_EQ(box.maxY, 689);

    sr->sprite->pivot = {0, 0};  // bottom-left corner at the position
    // The picture becomes 200 by 50 pixels. With its bottom-left corner at (460, 640) it extends
    // right to 659 and up to row 590.
    sr->transform->SetLocalScale({2, 0.5f, 1});
    Frame();
    box = BoundsOfColor(RED);
    EXPECT_EQ(box.minX, 460);
    EXPECT_EQ(box.maxX, 659);
    EXPECT_EQ(box.minY, 590);
    EXPECT_EQ(box.maxY, 639);
}

TEST_F(SpriteRenderTest, RotationAndFlipTurnThePicture) {
    auto t = SolidTexture(200, 100, RED);
    for (int y = 0; y < 100; ++y)
        for (int x = 100; x < 200; ++x) t->SetPixel(x, y, GREEN);  // right half green
    SpriteRenderer* sr = AddSprite("s", Sprite::Create(t), {0, 0, 0});
    Frame();
    EXPECT_TRUE(PixelIs(300, 640, RED));
    EXPECT_TRUE(PixelIs(420, 640, GREEN));

    // The flip swaps the halves while the picture stays in place, so the same two probes trade
    // colours.
    sr->flipX = true;
    Frame();
    EXPECT_TRUE(PixelIs(300, 640, GREEN));
    EXPECT_TRUE(PixelIs(420, 640, RED));

    sr->flipX = false;
    sr->transform->SetLocalRotation(90);  // counter-clockwise: the right half goes up
    Frame();
    // Either colour counts, so the box spans both halves. The turned picture is 100 wide and 200
    // high, with 2 pixels allowed for rounding at the edges.
    const Box box = BoundsOf([](Color32 p) { return p.r > 200 || p.g > 200; });
    EXPECT_NEAR(box.maxX - box.minX + 1, 100, 2);
    EXPECT_NEAR(box.maxY - box.minY + 1, 200, 2);
    // Frame y grows downwards, so the upper half is at the smaller y.
    EXPECT_TRUE(PixelIs(360, 580, GREEN));
    EXPECT_TRUE(PixelIs(360, 700, RED));
}

TEST_F(SpriteRenderTest, HiddenRenderersAndTranslucentColours) {
    SpriteRenderer* a = AddSprite("a", SolidSprite(100, 100, RED), {-2, 0, 0});
    SpriteRenderer* b = AddSprite("b", SolidSprite(100, 100, RED), {0, 0, 0});
    SpriteRenderer* c = AddSprite("c", SolidSprite(100, 100, Color::White()), {2, 0, 0});
    camera->backgroundColor = BLUE;
    a->SetEnabled(false);
    b->gameObject->SetActive(false);
    c->color = {1, 1, 1, 0.5f};
    Frame();
    EXPECT_TRUE(PixelIs(160, 640, BLUE));
    EXPECT_TRUE(PixelIs(360, 640, BLUE));
    // Half-transparent white over blue gives 0.5 * 1 + 0.5 * 0 = 0.5 for red and green, while blue
    // stays at 1.
    EXPECT_TRUE(PixelIs(560, 640, {0.5f, 0.5f, 1.0f, 1.0f}));
    // Only c is drawn: a's renderer is disabled and b's object is inactive.
    EXPECT_EQ(render->LastDrawCount(), 1);
}

TEST_F(SpriteRenderTest, SortingLayerNamesComeFromTheLayerList) {
    SortingLayer::SetNames({"Background", "Default", "Front"});
    // Values count from "Default", which is 0: names listed before it are negative and later ones
    // positive.
    EXPECT_EQ(SortingLayer::ValueOf("Background"), -1);
    EXPECT_EQ(SortingLayer::ValueOf("Default"), 0);
    EXPECT_EQ(SortingLayer::ValueOf("Front"), 1);
    EXPECT_EQ(SortingLayer::NameOf(1), "Front");
    EXPECT_EQ(SortingLayer::ValueOf("Unlisted"), 2);  // appended in front, with a log line
    // The layer list is global, so it is set back to a single layer for the tests that follow.
    SortingLayer::SetNames({"Default"});
}

}  // namespace
}  // namespace Engine::Testing

namespace Engine::Testing {
namespace {

// Works without the fixture, whose display is headless, and so sets up its own module, camera and
// sprite.
TEST(DisplayWindowTest, WindowShowsTheSameFrameLetterboxed) {
    RegisterEngineTypes();
    World world;
    Display window;
    ASSERT_TRUE(window.Create(false, "window test"));
    EXPECT_FALSE(window.IsHeadless());
    world.AddModule(std::make_unique<RenderModule>(window));
    GameObject* cam = GameObject::Create("Main Camera");
    cam->transform->SetPosition({0, 0, -10});
    cam->AddComponent<Camera>()->backgroundColor = {0, 0, 1, 1};
    GameObject* go = GameObject::Create("s");
    go->AddComponent<SpriteRenderer>()->sprite = Sprite::Create(std::make_shared<Texture2D>(200, 200));
    go->GetComponent<SpriteRenderer>()->sprite->texture->SetPixels32(
        std::vector<Color32>(200 * 200, Color32(255, 0, 0)));
    EXPECT_TRUE(EventPump().Pump(world.Input()));
    world.Step();
    // ReadPixels reports the size of what it read, here the window's size and not the 720x1280 of
    // the frame.
    int w = 0, h = 0;
    const auto pixels = window.ReadPixels(w, h);
    ASSERT_EQ(w, Display::DEFAULT_WINDOW_WIDTH);
    ASSERT_EQ(h, Display::DEFAULT_WINDOW_HEIGHT);
    // 450x800 has the frame's aspect: the frame fills it, scaled by 0.625.
    auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * w + x]; };
    // The 200-pixel square shrinks to 200 * 0.625 = 125, reaching 62.5 pixels from the centre. The
    // centre is red, and 70 pixels above it the blue background shows.
    EXPECT_EQ(at(225, 400), Color32(255, 0, 0));
    EXPECT_EQ(at(225, 400 - 70), Color32(0, 0, 255));
    EXPECT_EQ(at(10, 10), Color32(0, 0, 255));
    window.Present();
}

}  // namespace
}  // namespace Engine::Testing
