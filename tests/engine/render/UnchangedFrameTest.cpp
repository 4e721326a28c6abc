// Frames that would look like the last one are neither drawn nor presented,
// and the static layer (unchanged leading sprites composed once) gives the
// same bytes as drawing every sprite.
#include <functional>

#include "engine/render/SpriteMask.h"
#include "engine/render/Texture2D.h"
#include "tests/engine/render/RenderFixture.h"

namespace Engine::Testing {
namespace {

constexpr Color HALF_GREEN{0, 1, 0, 0.5f};
constexpr Color TRANSLUCENT_BLUE{0, 0, 1, 0.7f};

using UnchangedFrameTest = RenderFixture;

TEST_F(UnchangedFrameTest, OnlyAChangeOnScreenDrawsAgain) {
    SpriteRenderer* a = AddSprite("A", SolidSprite(100, 100, RED), {0, 0, 0});
    world.Step();
    EXPECT_TRUE(render->DrewLastFrame());
    world.Step();
    EXPECT_FALSE(render->DrewLastFrame()) << "nothing changed";

    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"moved",
         [&] {
             a->transform->SetPosition({0.5f, 0, 0});
         }},
        {"recoloured",
         [&] {
             a->color = {1, 1, 1, 0.5f};
         }},
        {"pixels applied",
         [&] {
             a->sprite->texture->SetPixel(3, 3, TRANSLUCENT_BLUE);
             a->sprite->texture->ApplyRect(3, 3, 1, 1);
         }},
        {"hidden", [&] { a->SetEnabled(false); }},
        {"background",
         [&] {
             camera->backgroundColor = {0.2f, 0.2f, 0.2f, 1};
         }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.make();
        world.Step();
        EXPECT_TRUE(render->DrewLastFrame());
        world.Step();
        EXPECT_FALSE(render->DrewLastFrame());
    }
    // Pixels changed without Apply do not reach the screen, so nothing is drawn.
    a->SetEnabled(true);
    world.Step();
    a->sprite->texture->SetPixel(5, 5, TRANSLUCENT_BLUE);
    world.Step();
    EXPECT_FALSE(render->DrewLastFrame());
}

TEST_F(UnchangedFrameTest, StaticLayerGivesTheSameBytesAsDrawingEverySprite) {
    // Overlapping translucent sprites under a moving one, and a glass over a masked run.
    AddSprite("back", SolidSprite(500, 900, RED), {0, 0, 0});
    AddSprite("middle", SolidSprite(300, 300, HALF_GREEN), {0.5f, 1, 0})->sortingOrder = 1;
    SpriteRenderer* tilted = AddSprite("tilted", SolidSprite(200, 100, TRANSLUCENT_BLUE), {-1, -2, 0});
    tilted->sortingOrder = 2;
    tilted->transform->SetLocalRotation(30);
    SpriteRenderer* mover = AddSprite("mover", SolidSprite(80, 80, TRANSLUCENT_BLUE), {0, 0, 0});
    mover->sortingOrder = 3;
    // A busy picture under the glass, so a pixel taken from the wrong place shows.
    auto gradient = std::make_shared<Texture2D>(400, 400, FilterMode::Point);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x)
            gradient->SetPixel32(
                x, y, Color32(static_cast<std::uint8_t>(x * 37), static_cast<std::uint8_t>(y * 53 + x), 90, 160));
    SpriteRenderer* masked = AddSprite("masked", Sprite::Create(gradient), {0, -1, 0});
    masked->sortingOrder = 4;
    masked->maskInteraction = SpriteMaskInteraction::VisibleInsideMask;
    GameObject* glass = GameObject::Create("glass");
    glass->transform->SetPosition({0.5f, -1, 0});
    glass->AddComponent<SpriteMask>()->sprite = SolidSprite(120, 120, RED);

    // The glass stays, then moves over the unchanged run.
    const auto glassAt = [](int i) {
        return Vector3{i < 18 ? 0.5f : 0.5f - 0.07f * static_cast<float>(i - 17), -1, 0};
    };
    const auto moverAt = [](int i) { return Vector3{-2.0f + 0.1f * static_cast<float>(i), 0.5f, 0}; };
    std::vector<std::vector<Color32>> frames;
    for (int i = 0; i < 30; ++i) {
        mover->transform->SetPosition(moverAt(i));
        glass->transform->SetPosition(glassAt(i));
        Frame();
        frames.push_back(frame);
    }
    // The same scene drawn fresh, frame by frame, never uses a static layer.
    for (int i : {12, 17, 20, 29}) {
        SCOPED_TRACE(i);
        World fresh;
        Display other;
        ASSERT_TRUE(other.Create(true, "fresh"));
        fresh.AddModule(std::make_unique<RenderModule>(other));
        AddMainCamera();
        for (const char* name : {"back", "middle", "tilted", "mover", "masked", "glass"}) {
            const GameObject* original = world.Find(name);
            ASSERT_NE(original, nullptr);
            GameObject* copy = GameObject::Create(name);
            copy->transform->SetPosition(original->transform->Position());
            copy->transform->SetLocalRotation(original->transform->Rotation());
            if (auto* sr = original->GetComponent<SpriteRenderer>()) {
                auto* c = copy->AddComponent<SpriteRenderer>();
                c->sprite = sr->sprite;
                c->sortingOrder = sr->sortingOrder;
                c->maskInteraction = sr->maskInteraction;
            }
            if (auto* m = original->GetComponent<SpriteMask>()) copy->AddComponent<SpriteMask>()->sprite = m->sprite;
        }
        fresh.Find("mover")->transform->SetPosition(moverAt(i));
        fresh.Find("glass")->transform->SetPosition(glassAt(i));
        fresh.Step();
        int w = 0, h = 0;
        EXPECT_TRUE(other.ReadPixels(w, h) == frames[static_cast<std::size_t>(i)]);
    }
}

}  // namespace
}  // namespace Engine::Testing
