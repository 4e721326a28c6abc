/*
 * Registers a mode that the game itself lacks, writes a level for it and wins that level by touch.
 * The registration and the level file must both be in place before StartGamePlay, which loads the
 * level by number.
 */
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/camera/Camera.h"
#include "levels/core/LevelManager.h"
#include "shell/GamePlayManager.h"
#include "tests/levels/tapmode/TapMode.h"
#include "tests/shell/ShellFixture.h"

namespace {

class TapModeTest : public ShellFixture {
protected:
    // A main-line level of the tap mode: a target one unit right of the centre.
    void WriteLevel(int number) {
        // The target sits at (1, 0) with radius 0.5, so at height 0 taps from x = 0.5 to 1.5 hit
        // it.
        const nlohmann::json level = {{"objects",
                                       {{{"name", "Level" + std::to_string(number)},
                                         {"components",
                                          {{{"type", "LevelManager"},
                                            {"mode", static_cast<int>(TapMode::MODE)},
                                            {"textQuest", "Tap the target"}}}},
                                         {"children",
                                          {{{"name", "target"},
                                            {"position", {1, 0}},
                                            {"components", {{{"type", "TapTarget"}, {"radius", 0.5}}}}}}}}}}};
        std::ofstream(contentDir / "resources" / "levels" / ("Level" + std::to_string(number) + ".json"))
            << level.dump();
    }
};

TEST_F(TapModeTest, AModeRegisteredFromItsOwnFolderLoadsAndIsWonByATouch) {
    TapMode::Register();
    WriteLevel(97);
    GamePlayManager& gpm = StartGamePlay(Chapter::Max, 97);
    ASSERT_NE(gpm.levelManager, nullptr);
    EXPECT_EQ(gpm.levelManager->mode, TapMode::MODE);
    EXPECT_EQ(gpm.gameState, GameState::Playing);

    const Engine::Camera* camera = Engine::Camera::Main();
    ASSERT_NE(camera, nullptr);
    // World (-2, 0) is 3 units from the target, far outside its radius. The camera converts the
    // point, so the tap does not depend on a fixed screen scale.
    const Engine::Vector3 miss = camera->WorldToScreenPoint({-2, 0, 0});
    TapAt({miss.x, miss.y});
    EXPECT_EQ(gpm.gameState, GameState::Playing);

    const Engine::Vector3 hit = camera->WorldToScreenPoint({1, 0, 0});
    TapAt({hit.x, hit.y});
    EXPECT_EQ(gpm.gameState, GameState::Win);
    // The win itself is immediate, but the button is expected only after this stretch of game
    // time.
    world->RunFor(1.1f);
    EXPECT_TRUE(Shown("btnNext"));
}

}  // namespace
