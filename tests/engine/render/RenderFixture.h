/*
 * Gives render tests a world that draws into a hidden 720x1280 frame, plus helpers to fill it and
 * read it back. SetUp builds the display, the modules and the camera; a test then adds objects,
 * calls Frame to step the world and copy the pixels, and checks that copy. The pixel helpers look
 * only at the copy, so a change to the scene is invisible to them until the next Frame.
 */
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/EngineSetup.h"
#include "engine/camera/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Display.h"
#include "engine/render/RenderModule.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/UiModule.h"
#include "engine/ui/UiTypes.h"

namespace Engine::Testing {

// Opaque primaries the render tests paint and read back.
inline constexpr Color RED{1, 0, 0, 1};
inline constexpr Color GREEN{0, 1, 0, 1};
inline constexpr Color BLUE{0, 0, 1, 1};

/// A headless frame with a main camera (orthographic size 6.4: 100 frame
/// pixels per world unit, world origin at the frame centre 360, 640).
class RenderFixture : public ::testing::Test {
protected:
    static constexpr Color BACKGROUND{0.0f, 0.0f, 0.0f, 1.0f};
    /// Per-channel tolerance of pixel checks (software blending rounds).
    static constexpr int TOLERANCE = 3;

    // The types are registered before any object is made, and the display is created before the
    // render module that draws to it. If the display fails, the assertion ends the setup there.
    void SetUp() override {
        RegisterEngineTypes();
        RegisterRenderTypes();
        RegisterUiTypes();
        ASSERT_TRUE(display.Create(true, "test"));
        render = world.AddModule(std::make_unique<RenderModule>(display));
        world.AddModule(std::make_unique<UiModule>());
        camera = AddMainCamera();
    }

    /// The main camera of the world objects are created in now (a test's own fresh world too).
    static Camera* AddMainCamera() {
        GameObject* camObject = GameObject::Create("Main Camera");
        camObject->tag = "MainCamera";
        camObject->transform->SetPosition({0, 0, -10});
        auto* cam = camObject->AddComponent<Camera>();
        cam->backgroundColor = BACKGROUND;
        return cam;
    }

    static std::shared_ptr<Texture2D> SolidTexture(int w, int h, Color c) {
        // Point filtering keeps edges hard, so pixels near a border aren't blended with their
        // neighbours.
        auto t = std::make_shared<Texture2D>(w, h, FilterMode::Point);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) t->SetPixel(x, y, c);
        return t;
    }

    // At scale 1 a texture pixel covers one frame pixel around a centred pivot: a 100-wide sprite
    // at x = 1 fills frame x 410..509.
    static std::shared_ptr<Sprite> SolidSprite(int w, int h, Color c) { return Sprite::Create(SolidTexture(w, h, c)); }

    SpriteRenderer* AddSprite(const char* name, std::shared_ptr<Sprite> sprite, Vector3 position) {
        GameObject* go = GameObject::Create(name);
        go->transform->SetPosition(position);
        auto* sr = go->AddComponent<SpriteRenderer>();
        sr->sprite = std::move(sprite);
        return sr;
    }

    /// Draws one frame and keeps its pixels.
    void Frame() {
        // The step does the drawing, so it must come before the read. The results stay in members
        // because gtest's ASSERT macros need a function returning void.
        world.Step();
        frame = display.ReadPixels(width, height);
        ASSERT_EQ(width, 720);
        ASSERT_EQ(height, 1280);
    }

    // Rows run from the top, so (360, 640) is entry 640 * 720 + 360 = 461160. Needs an earlier
    // Frame and coordinates inside the picture.
    Color32 Pixel(int x, int y) const { return frame[static_cast<std::size_t>(y) * width + x]; }

    // Alpha is not compared. With the tolerance of 3, a channel of 252 matches 255 but 251 does
    // not.
    static bool Near(Color32 a, Color32 b) {
        auto close = [](int p, int q) { return p - q <= TOLERANCE && q - p <= TOLERANCE; };
        return close(a.r, b.r) && close(a.g, b.g) && close(a.b, b.b);
    }
    ::testing::AssertionResult PixelIs(int x, int y, Color expected) const {
        const Color32 got = Pixel(x, y), want = Color32::From(expected);
        if (Near(got, want)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is " << int(got.r) << "," << int(got.g) << "," << int(got.b)
               << " not " << int(want.r) << "," << int(want.g) << "," << int(want.b);
    }

    struct Box {
        // The start values lie outside any frame, so the first match replaces all four, and maxX
        // stays -1 if nothing matches. The edges are inclusive: the width is maxX - minX + 1.
        int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
        bool Empty() const { return maxX < 0; }
    };
    /// Bounding box of the pixels whose colour satisfies `match`.
    template <class F>
    Box BoundsOf(F match) const {
        Box b;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (match(Pixel(x, y))) {
                    b.minX = std::min(b.minX, x), b.maxX = std::max(b.maxX, x);
                    b.minY = std::min(b.minY, y), b.maxY = std::max(b.maxY, y);
                }
        return b;
    }
    Box BoundsOfColor(Color c) const {
        const Color32 want = Color32::From(c);
        return BoundsOf([want](Color32 p) { return Near(p, want); });
    }

    World world;
    Display display;
    RenderModule* render = nullptr;
    Camera* camera = nullptr;
    std::vector<Color32> frame;
    int width = 0;
    int height = 0;
};

}  // namespace Engine::Testing
