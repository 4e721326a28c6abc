/*
 * Checks the pointer paths TouchPlanner builds by measuring them rather than comparing them with
 * stored lists: the widest gap between neighbours, the distance from a place to the polyline, and
 * which given points are passed. The path tests need no world or scene. Moving off the interface
 * is tested with a fixture that installs a hit test in EventSystem, which is shared state and so
 * has to be cleared after the test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/autoplay/TouchPlanner.h"
#include "engine/input/EventSystem.h"
#include "engine/math/Rect.h"

using Engine::Rect;
using Engine::Vector2;

namespace {
// An empty or one-point path gives 0 and so meets any step limit; the length of a path has to be
// checked separately.
float MaxStep(const std::vector<Vector2>& path) {
    float worst = 0;
    for (std::size_t i = 1; i < path.size(); ++i) worst = std::max(worst, Vector2::Distance(path[i - 1], path[i]));
    return worst;
}

bool Near(Vector2 a, Vector2 b) { return Vector2::Distance(a, b) < 1e-4f; }

// Distance from p to the polyline.
float DistanceToPath(Vector2 p, const std::vector<Vector2>& path) {
    // With fewer than two points no segment is measured and this large value is returned, so a
    // coverage check fails on an empty path instead of passing.
    float best = 1e9f;
    for (std::size_t i = 1; i < path.size(); ++i) {
        const Vector2 a = path[i - 1], d = path[i] - a;
        const float len2 = d.SqrMagnitude();
        // Projects p onto the segment and clamps to its ends, so t = 0 is a and t = 1 is the next
        // point. A repeated point gives len2 = 0; it is measured as a alone, which avoids dividing
        // by zero.
        const float t = len2 > 0 ? std::clamp(Vector2::Dot(p - a, d) / len2, 0.0f, 1.0f) : 0.0f;
        best = std::min(best, Vector2::Distance(p, a + d * t));
    }
    return best;
}

// A hit test with one element: the screen rectangle `ui`.
class TouchPlannerUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::EventSystem::SetHitTest([this](Vector2 p) -> Engine::GameObject* {
            // The fixture's address serves purely as a non-null answer. There is no GameObject
            // behind it, so it must not be dereferenced.
            return ui.Contains(p) ? reinterpret_cast<Engine::GameObject*>(this) : nullptr;
        });
    }
    // The installed lambda captures this, so it has to be replaced before the fixture is
    // destroyed.
    void TearDown() override { Engine::EventSystem::SetHitTest({}); }
    // Covers x 100 to 300 and y 100 to 180; the distances in the test below follow from these
    // edges.
    Rect ui{100, 100, 200, 80};
};
}  // namespace

TEST(TouchPlannerTest, ClosedStrokeVisitsEveryPointInOrderAndReturnsToTheFirst) {
    const std::vector<Vector2> points{{-2, 0}, {0, 2}, {2, 0}, {0, -1.3f}};
    for (float spacing : {0.25f, 0.1f}) {
        const auto stroke = TouchPlanner::ClosedStroke(points, spacing, 1);
        ASSERT_GE(stroke.size(), 2u);
        EXPECT_TRUE(Near(stroke.front(), points.front()));
        EXPECT_TRUE(Near(stroke.back(), points.front()));  // ends 0 apart: well within the 6-unit rule
        EXPECT_LE(MaxStep(stroke), spacing + 1e-4f);
        // Both start at 1 because front() was already matched with points[0]. next moves on when
        // the awaited point turns up, so a skipped or misplaced point leaves it short of 4.
        std::size_t next = 1, at = 1;
        for (; at < stroke.size() && next < points.size(); ++at)
            if (Near(stroke[at], points[next])) ++next;
        EXPECT_EQ(next, points.size()) << "points visited in order";
    }
    const auto repeated = TouchPlanner::ClosedStroke(points, 0.25f, 3);
    EXPECT_EQ(repeated.size(), 3 * TouchPlanner::ClosedStroke(points, 0.25f, 1).size());
    EXPECT_TRUE(TouchPlanner::ClosedStroke({}, 0.25f, 2).empty());
    const auto single = TouchPlanner::ClosedStroke({{1, 1}}, 0.25f, 1);  // a tap where the one point is
    ASSERT_FALSE(single.empty());
    for (Vector2 p : single) EXPECT_TRUE(Near(p, {1, 1}));
}

TEST(TouchPlannerTest, ZigZagCoversTheWholeAreaWithinHalfARow) {
    const struct {
        Rect area;
        float rows;
        float step;
    } cases[] = {{{-1, -1, 2, 2}, 0.52f, 0.3f}, {{0.5f, 2, 3.1f, 0.4f}, 0.52f, 0.2f}, {{0, 0, 1, 3}, 0.13f, 0.05f}};
    for (const auto& c : cases) {
        const auto path = TouchPlanner::ZigZag(c.area, c.rows, c.step);
        EXPECT_LE(MaxStep(path), c.step + 1e-4f);
        // Grown by 1e-3 on each side so that rounding at the border does not count as leaving the
        // area.
        const Rect slack{c.area.x - 1e-3f, c.area.y - 1e-3f, c.area.width + 2e-3f, c.area.height + 2e-3f};
        for (Vector2 p : path) EXPECT_TRUE(slack.Contains(p)) << p.x << "," << p.y;
        // Every point of the area lies within half a row of the path, so a brush of
        // radius r with rows 0.8 r apart leaves nothing inside untouched.
        for (int i = 0; i <= 20; ++i)
            for (int j = 0; j <= 20; ++j) {
                // The 21 by 21 grid includes the borders and corners, where a path that stops too
                // early would leave gaps. For rows of 0.52 the limit is 0.261.
                const Vector2 p{c.area.x + c.area.width * i / 20.0f, c.area.y + c.area.height * j / 20.0f};
                EXPECT_LE(DistanceToPath(p, path), c.rows / 2 + 1e-3f) << p.x << "," << p.y;
            }
    }
}

TEST(TouchPlannerTest, SweepStepsOntoEachTargetAndHoldsThere) {
    // The last two targets are 0.05 apart, less than one 0.2 step, yet both must be landed on
    // exactly; Near's 1e-4 tolerance keeps their counts separate.
    const std::vector<Vector2> targets{{1, 1}, {-1, 2}, {-1, 2.05f}};
    const auto path = TouchPlanner::Sweep({0, 0}, targets, 0.2f, 4);
    EXPECT_TRUE(Near(path.front(), {0, 0}));
    EXPECT_LE(MaxStep(path), 0.2f + 1e-4f);
    for (Vector2 t : targets)
        EXPECT_GE(std::count_if(path.begin(), path.end(), [t](Vector2 p) { return Near(p, t); }), 4)
            << t.x << "," << t.y;
    EXPECT_TRUE(Near(path.back(), targets.back()));
}

TEST(TouchPlannerTest, SegmentEndsOnItsTargetEvenWhenThereIsNoWayToGo) {
    const auto path = TouchPlanner::Segment({0, 0}, {1, 0}, 0.3f);
    // 1 / 0.3 rounds up to four steps, so four points means the start is not among them.
    ASSERT_EQ(path.size(), 4u);
    EXPECT_TRUE(Near(path.back(), {1, 0}));
    const auto still = TouchPlanner::Segment({2, 2}, {2, 2}, 0.3f);
    ASSERT_EQ(still.size(), 1u);
    EXPECT_TRUE(Near(still.front(), {2, 2}));
}

TEST_F(TouchPlannerUiTest, PositionsOverTheInterfaceMoveToTheNearestFreeSpot) {
    // Free already: unchanged (but kept on screen).
    EXPECT_TRUE(Near(*TouchPlanner::OffInterface({50, 50}, 10), {50, 50}));
    EXPECT_TRUE(Near(*TouchPlanner::OffInterface({-40, 2000}, 10), TouchPlanner::ClampToScreen({-40, 2000})));
    // Just inside the element's top edge: a short move up frees it.
    const auto moved = TouchPlanner::OffInterface({200, 104}, 20);
    ASSERT_TRUE(moved);
    EXPECT_FALSE(ui.Contains(*moved));
    EXPECT_LE(Vector2::Distance(*moved, {200, 104}), 20.0f);
    // The middle of the element is 40 px from any edge: not within 20 px.
    EXPECT_FALSE(TouchPlanner::OffInterface({200, 140}, 20));
    // 60 px reaches past the 40 px to the nearest edge, so a free spot exists.
    ASSERT_TRUE(TouchPlanner::OffInterface({200, 140}, 60));
}
