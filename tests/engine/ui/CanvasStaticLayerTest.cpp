// UI pictures and world sprites that stand still are composed into the
// static layer, also above things that move, yet every frame has the same
// bytes as one drawn fresh: a sprite moving under a held panel and under a
// held sprite, a label that changes, a pulsing button under a still picture.
#include <string>

#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "tests/engine/render/RenderFixture.h"

namespace Engine::Testing {
namespace {

constexpr Color HALF_GREEN{0, 1, 0, 0.5f};
constexpr Color TRANSLUCENT_BLUE{0, 0, 1, 0.7f};
constexpr Color SHADE{0.2f, 0.2f, 0.8f, 0.6f};
constexpr Color AMBER{1, 0.7f, 0, 0.8f};
constexpr int FRAMES = 32;

struct Scene {
    SpriteRenderer* mover = nullptr;
    UIRect* pulse = nullptr;
    Text* label = nullptr;
    Text* pulseLabel = nullptr;
};

UIRect* AddRect(const char* name, Transform* parent, Vector2 anchor, Vector2 pos, Vector2 size) {
    GameObject* go = GameObject::Create(name, parent);
    auto* r = go->AddComponent<UIRect>();
    r->anchor = anchor, r->anchoredPosition = pos, r->size = size;
    return r;
}

Image* AddImage(UIRect* rect, std::shared_ptr<Sprite> sprite, Color color) {
    auto* image = rect->gameObject->AddComponent<Image>();
    image->sprite = std::move(sprite);
    image->color = color;
    return image;
}

/// Builds the scene in the current world (camera aside).
Scene Build(const std::shared_ptr<Sprite>& white) {
    Scene s;
    const auto sprite = [](const char* name, Color c, Vector3 at, int order, float w, float h) {
        GameObject* go = GameObject::Create(name);
        go->transform->SetPosition(at);
        go->transform->SetLocalScale({w, h, 1});
        auto* sr = go->AddComponent<SpriteRenderer>();
        auto t = std::make_shared<Texture2D>(100, 100, FilterMode::Point);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) t->SetPixel(x, y, c);
        sr->sprite = Sprite::Create(t);
        sr->sortingOrder = order;
        return sr;
    };
    sprite("back", RED, {0, 0, 0}, 0, 5, 9);
    sprite("middle", HALF_GREEN, {0.5f, 1, 0}, 1, 3, 3);
    s.mover = sprite("mover", TRANSLUCENT_BLUE, {-3, -2, 0}, 2, 0.8f, 0.8f);
    // Above the mover: one on its path (held before and after it passes), one off it.
    sprite("later", HALF_GREEN, {2.5f, 2, 0}, 3, 0.6f, 0.6f);
    sprite("far", HALF_GREEN, {-1.5f, -3, 0}, 3, 0.6f, 0.6f);

    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    Transform* root = canvas->transform;
    UIRect* bar = AddRect("bar", root, {0.5f, 1}, {0, -60}, {720, 120});
    AddImage(bar, white, SHADE);
    auto* label = bar->gameObject->AddComponent<Text>();
    label->alignment = TextAnchor::MiddleCenter;
    label->color = {1, 1, 1, 1};
    s.label = label;
    // The mover crosses this one (frames 10 to 22 or so).
    AddImage(AddRect("panel", root, {0.5f, 0.5f}, {0, 200}, {220, 160}), white, SHADE);
    s.pulse = AddRect("pulse", root, {0.5f, 0}, {0, 200}, {300, 110});
    AddImage(s.pulse, white, AMBER);
    s.pulseLabel = s.pulse->gameObject->AddComponent<Text>();
    s.pulseLabel->text = "Hint";
    s.pulseLabel->alignment = TextAnchor::MiddleCenter;
    // A still picture over the pulsing button: held only if the button stands still.
    AddImage(AddRect("badge", root, {0.5f, 0}, {120, 240}, {60, 60}), white, TRANSLUCENT_BLUE);
    return s;
}

void Pose(const Scene& s, int i) {
    s.mover->transform->SetPosition({-3.0f + 0.25f * static_cast<float>(i), 2.0f, 0});
    s.label->text = i < 20 ? "Level 1" : "Level 2";
    // The button pulses until frame 14, then rests.
    const float k = i < 14 ? 1.0f + 0.01f * static_cast<float>(i % 7) : 1.0f;
    s.pulse->transform->SetLocalScale({k, k, 1});
}

using CanvasStaticLayerTest = RenderFixture;

TEST_F(CanvasStaticLayerTest, HeldPicturesGiveTheSameBytesAsDrawingEveryOne) {
    const auto white = SolidSprite(8, 8, {1, 1, 1, 1});
    const Scene scene = Build(white);
    std::vector<std::vector<Color32>> frames;
    std::vector<int> held;
    for (int i = 0; i < FRAMES; ++i) {
        Pose(scene, i);
        Frame();
        frames.push_back(frame);
        held.push_back(render->LastHeldOverlayPieces());
    }
    // Pictures join once they stood still for a while, and leave when something reaches them.
    EXPECT_EQ(held[5], 0) << "nothing has stood still long enough yet";
    EXPECT_GE(held[12], 2) << "the bar and its label, not the pulsing button or the badge over it";
    EXPECT_GT(held[30], held[12]) << "the button rests, so the badge over it joins too";

    for (int i : {8, 12, 16, 21, 26, 31}) {
        SCOPED_TRACE(i);
        World fresh;
        Display other;
        ASSERT_TRUE(other.Create(true, "fresh"));
        fresh.AddModule(std::make_unique<RenderModule>(other));
        AddMainCamera();
        Pose(Build(white), i);
        fresh.Step();
        int w = 0, h = 0;
        EXPECT_TRUE(other.ReadPixels(w, h) == frames[static_cast<std::size_t>(i)]);
    }
}

TEST_F(CanvasStaticLayerTest, InAScaledWindowTheLayerHasTheWindowsPixels) {
    // A window smaller than the frame: the layer is composed at the window's
    // resolution, so showing it gives the bytes of drawing straight onto it.
    const auto white = SolidSprite(8, 8, {1, 1, 1, 1});
    constexpr int LAST = 26;
    int held = 0;
    // Frames `from`..LAST posed in turn (the mover moves, the rest stands still).
    const auto windowFrame = [&](int from, int& w, int& h) {
        World scaled;
        Display window;
        if (!window.Create(false, "scaled")) return std::vector<Color32>{};
        auto* module = scaled.AddModule(std::make_unique<RenderModule>(window));
        AddMainCamera();
        const Scene scene = Build(white);
        for (int i = from; i <= LAST; ++i) {
            Pose(scene, i);
            scaled.Step();
        }
        held = module->LastHeldOverlayPieces();
        return window.ReadPixels(w, h);
    };
    int w = 0, h = 0, freshW = 0, freshH = 0;
    const std::vector<Color32> layered = windowFrame(0, w, h);
    if (layered.empty()) GTEST_SKIP() << "no window on this video driver";
    ASSERT_LT(w, 720) << "the window is smaller than the frame";
    EXPECT_GT(held, 0) << "the layer held pictures";
    const std::vector<Color32> fresh = windowFrame(LAST, freshW, freshH);
    ASSERT_EQ(w, freshW);
    ASSERT_EQ(h, freshH);
    EXPECT_TRUE(layered == fresh);
}

TEST_F(CanvasStaticLayerTest, AScaledLabelScalesWithItsBoxAndKeepsItsLines) {
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    UIRect* button = AddRect("button", canvas->transform, {0.5f, 0.5f}, {0, 0}, {300, 100});
    auto* label = button->gameObject->AddComponent<Text>();
    label->text = "Hint";
    label->alignment = TextAnchor::MiddleCenter;
    label->color = {1, 1, 1, 1};
    const auto lit = [](Color32 p) { return p.r > 100; };
    Frame();
    const auto first = label->Rendered(300);
    const Box plain = BoundsOf(lit);
    button->transform->SetLocalScale({1.5f, 1.5f, 1});
    Frame();
    EXPECT_EQ(label->Rendered(300), first) << "laid out at its own width, not again for every scale";
    const Box scaled = BoundsOf(lit);
    EXPECT_NEAR(scaled.maxX - scaled.minX, (plain.maxX - plain.minX) * 1.5f, 3);
    EXPECT_NEAR(scaled.maxY - scaled.minY, (plain.maxY - plain.minY) * 1.5f, 3);
    button->transform->SetLocalScale({0, 0, 1});
    Frame();
    EXPECT_TRUE(BoundsOf(lit).Empty()) << "a label scaled to nothing shows nothing";
}

}  // namespace
}  // namespace Engine::Testing
