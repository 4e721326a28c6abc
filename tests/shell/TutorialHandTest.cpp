// The tutorial hands move along the gesture they teach, on the level in play.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/core/ObjectInfo.h"
#include "engine/core/Transform.h"
#include "engine/data/Resources.h"
#include "engine/ui/UIRect.h"
#include "levels/core/LevelManager.h"
#include "levels/draw/DrawState.h"
#include "levels/draw/Point.h"
#include "shell/GamePlayManager.h"
#include "shell/effects/TutorialHand.h"
#include "tests/shell/ShellFixture.h"

namespace {

class TutorialHandTest : public ShellFixture {
protected:
    /// The fingertip in world units (the hand's pivot sits on it).
    static Engine::Vector3 Fingertip(const TutorialHand& hand) {
        const auto* rect = hand.GetComponent<Engine::UIRect>();
        const Engine::Rect r = rect->ScreenRect();
        const Engine::Vector3 screen{r.x + rect->pivot.x * r.width, r.y + (1.0f - rect->pivot.y) * r.height, 10};
        return Engine::Camera::Main()->ScreenToWorldPoint(screen);
    }
};

TEST_F(TutorialHandTest, OnLevelOneTheHandTracesThePointsInOrderAndComesBack) {
    // Main-line level 1 shows the draw overlay: make it a three-point draw level.
    std::filesystem::copy_file(contentDir / "resources" / "draw" / "DrawThree.json",
                               contentDir / "resources" / "levels" / "Level1.json",
                               std::filesystem::copy_options::overwrite_existing);
    Engine::Resources::ClearCache();
    GamePlayManager& gm = StartGamePlay(Chapter::Max, 1);
    ASSERT_TRUE(Engine::IsActiveInHierarchy(gm.tutorial_lv1));
    auto* hand = Engine::ComponentInChildrenOf<TutorialHand>(gm.tutorial_lv1, true);
    ASSERT_NE(hand, nullptr);
    world->Step();
    const auto& points = DrawState::Of(*gm.levelManager).listPoint;
    ASSERT_EQ(points.size(), 3u);
    ASSERT_EQ(hand->Path().size(), 4u);

    // Sample the fingertip for two rounds: it passes each point, in order.
    std::vector<int> visits;
    for (int frame = 0; frame < 60 * 8; ++frame) {
        world->Step();
        const Engine::Vector3 tip = Fingertip(*hand);
        for (int i = 0; i < 3; ++i) {
            const Engine::Vector3 p = points[static_cast<std::size_t>(i)]->transform->Position();
            if (std::hypot(tip.x - p.x, tip.y - p.y) < 0.12f && (visits.empty() || visits.back() != i))
                visits.push_back(i);
        }
    }
    ASSERT_GE(visits.size(), 4u);
    for (std::size_t k = 1; k < visits.size(); ++k) EXPECT_EQ(visits[k], (visits[k - 1] + 1) % 3) << "visit " << k;
}

}  // namespace
