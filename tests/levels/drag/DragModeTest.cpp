/*
 * Plays a one-item drag level with injected pointer events and checks how the item follows the
 * finger and when it wins. Play copies the fixture in as level 20, starts it and looks up the item
 * and its target. Tests then give touch positions in world units, which Screen turns into pixels,
 * and call Step so that the level acts on them. The item sits half a unit above the finger, which
 * every expected position takes into account.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "ads/AdsTypes.h"
#include "engine/core/ObjectInfo.h"
#include "engine/core/Transform.h"
#include "engine/data/Resources.h"
#include "engine/input/Input.h"
#include "levels/core/LevelManager.h"
#include "levels/drag/ItemDrag.h"
#include "shell/GamePlayManager.h"
#include "tests/shell/ShellFixture.h"

using Engine::Vector2;
using Engine::Vector3;
namespace fs = std::filesystem;

namespace {

constexpr float PIXELS_PER_UNIT = 100.0f;
constexpr float EPS = 1e-4f;

class DragModeTest : public ShellFixture {
protected:
    void SetUp() override {
        RegisterAdsTypes();  // the first scene carries the ad controller
        ShellFixture::SetUp();
    }

    GamePlayManager& Play() {
        const fs::path dir = contentDir / "resources";
        fs::copy_file(dir / "drag" / "DragOne.json", dir / "levels" / "Level20.json",
                      fs::copy_options::overwrite_existing);
        Engine::Resources::ClearCache();
        GamePlayManager& gpm = StartGamePlay(Chapter::Max, 20);
        // Looked up anew on each call, because both objects belong to the level just started.
        // Pointers from an earlier Play must not be used after it.
        item = world->Find("item");
        target = Engine::TransformOf(world->Find("target"));
        return gpm;
    }

    // World origin is the pixel (360, 640), and y is flipped because pixels count downwards: (1,
    // 1) becomes (460, 540).
    static Vector2 Screen(Vector2 world) {
        return {360.0f + world.x * PIXELS_PER_UNIT, 640.0f - world.y * PIXELS_PER_UNIT};
    }

    Engine::GameObject* item = nullptr;
    Engine::Transform* target = nullptr;
};

}  // namespace

TEST_F(DragModeTest, TheItemJumpsAboveTheFingerAndWinsAtTheTarget) {
    GamePlayManager& gpm = Play();
    ASSERT_TRUE(item && target);
    // A touch far from the item (which starts at (-2, 3)) moves it there at once.
    Engine::Input::InjectPointerDown(Screen({1, 1}));
    world->Step();
    EXPECT_NEAR(Engine::TransformOf(item)->Position().x, 1.0f, EPS);
    EXPECT_NEAR(Engine::TransformOf(item)->Position().y, 1.5f, EPS);

    // Releasing leaves it where it is.
    Engine::Input::InjectPointerUp();
    world->RunFor(0.2f);
    EXPECT_NEAR(Engine::TransformOf(item)->Position().x, 1.0f, EPS);
    EXPECT_NEAR(Engine::TransformOf(item)->Position().y, 1.5f, EPS);
    EXPECT_EQ(gpm.gameState, GameState::Playing);

    // Target (2, -3): the finger half a unit below it.
    Engine::Input::InjectPointerDown(Screen({2, -3.5f}));
    world->Step();
    EXPECT_FALSE(Engine::IsActiveSelf(item));
    EXPECT_EQ(gpm.gameState, GameState::Win);
    Engine::Input::InjectPointerUp();
    world->Step();
}

TEST_F(DragModeTest, ReachIsStrictlyLessThanOneAndAHalfUnitsInXAndY) {
    struct Case {
        Vector2 offset;  // item minus target
        bool wins;
    };
    // Reach is the straight-line distance, not a limit per axis: (1, 1) is 1.41 away and wins,
    // while (1.2, 1.2) is 1.70 away and doesn't. The nextafter value is the largest float below
    // 1.5.
    const Case cases[] = {
        {{1.5f, 0.0f}, false}, {{0.0f, -1.5f}, false}, {{std::nextafter(1.5f, 0.0f), 0.0f}, true},
        {{1.0f, 1.0f}, true},  {{1.2f, 1.2f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset.x) + "," + std::to_string(c.offset.y));
        // GoogleTest runs these two once around the whole test, so each case calls them itself to
        // get a fresh world, free of an earlier win.
        TearDown();
        SetUp();
        GamePlayManager& gpm = Play();
        // The screen centre is the world origin: the item lands on (0, 0.5).
        Engine::Input::InjectPointerDown(Screen({0, 0}));
        world->Step();
        // Compared exactly, because the target is placed relative to this spot. A rounding error
        // here would blur the cases at 1.5.
        ASSERT_EQ(Engine::TransformOf(item)->Position().x, 0.0f);
        ASSERT_EQ(Engine::TransformOf(item)->Position().y, 0.5f);
        ASSERT_EQ(gpm.gameState, GameState::Playing);
        // A depth difference must not matter either.
        target->SetPosition({-c.offset.x, 0.5f - c.offset.y, 3.0f});
        // The finger is still down and hasn't moved, so the win has to come from the check made
        // while the item is held.
        world->Step();
        EXPECT_EQ(gpm.gameState == GameState::Win, c.wins);
        EXPECT_EQ(Engine::IsActiveSelf(item), !c.wins);
    }
}

TEST_F(DragModeTest, ATouchOnAButtonDoesNotMoveTheItem) {
    GamePlayManager& gpm = Play();
    ASSERT_TRUE(Shown("btnHint"));
    const Vector3 start = Engine::TransformOf(item)->Position();
    Engine::Input::InjectPointerDown(ScreenCentre("btnHint"));
    world->Step();
    // A second step with the finger still held, in case the item would only start to follow a
    // frame after the press.
    world->Step();
    EXPECT_EQ(Engine::TransformOf(item)->Position(), start);
    EXPECT_EQ(gpm.gameState, GameState::Playing);
    Engine::Input::InjectPointerUp();
    world->Step();
}
