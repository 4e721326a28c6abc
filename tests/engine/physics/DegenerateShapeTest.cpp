/*
 * Feeds the physics module colliders that have no usable shape: taps, strokes shorter than the
 * welding distance, flat boxes, circles without radius, and NaN coordinates. Such a collider must
 * end up with a shape count of 0 and raise no events, and it must work normally once its data
 * becomes valid. The module picks up changes during Step, so each check follows one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/physics/Physics2D.h"
#include "engine/physics/PolygonCollider2D.h"
#include "tests/engine/physics/LogLines.h"
#include "tests/engine/physics/PhysicsFixture.h"

using namespace Engine;

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

class DegenerateShapeTest : public PhysicsFixture {};

TEST_F(DegenerateShapeTest, TapsAndPointLikeStrokesHaveNoShapeAndReportNothing) {
    const Vector2 p{0.1f, 0.1f};
    // In the stroke of three different points, the distances are 0.006, 0.005 and 0.005, so adding
    // points does not help while all of them lie this close together.
    const std::vector<std::vector<Vector2>> strokes = {
        {},
        {p},
        {p, p},  // a tap: the finger's position twice
        {p, p, p, p},
        {p, p + Vector2{0.004f, 0.0f}},  // under the backend's welding distance
        {p, p + Vector2{0.006f, 0.0f}, p + Vector2{0.003f, 0.004f}},
        {p, {NaN, 0.0f}, p},
    };
    // p is about 0.14 from the centre, well inside the radius of 0.5, so a stroke that did get a
    // shape would raise an event here.
    auto* point = Circle("Point", {0, 0}, 0.5f);
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        SCOPED_TRACE("stroke " + std::to_string(i));
        auto* line = Edge("MyLineDraw", strokes[i]);
        world.Step();
        EXPECT_EQ(physics->ShapeCount(*line), 0);
        EXPECT_TRUE(Log(line)->entered.empty());
        EXPECT_EQ(Physics2D::OverlapPoint(p), point);
        // The stroke is removed and a Step run before the next case, so that cases do not overlap.
        GameObject::Destroy(line->gameObject);
        world.Step();
    }
    EXPECT_TRUE(Log(point)->entered.empty());
}

TEST_F(DegenerateShapeTest, ATapThatGrowsIntoAStrokeReportsOnce) {
    auto* point = Circle("Point", {0, 0}, 0.5f);
    auto* line = Edge("MyLineDraw", {{0, 0}, {0, 0}});
    world.Step();
    // The repeated start point adds nothing; one segment from 0 to 0.2 is left, hence one shape.
    line->SetPoints({{0, 0}, {0, 0}, {0.2f, 0}});
    world.Step();
    EXPECT_EQ(physics->ShapeCount(*line), 1);
    line->SetPoints({{0, 0}, {0, 0}, {0.2f, 0}, {0.2f, 0}, {0.4f, 0.1f}});  // a repeated point is merged
    world.Step();
    EXPECT_EQ(physics->ShapeCount(*line), 2);
    // The stroke was rebuilt while touching the circle. The contact carries over, so there is one
    // entry and not one per rebuild.
    EXPECT_EQ(Log(point)->entered, std::vector<std::string>{"MyLineDraw"});
}

TEST_F(DegenerateShapeTest, ShapesWithoutAreaDetectNothingAndSayWhyOnce) {
    LogLines log;
    auto* flatBox = Box("FlatBox", {0, 0, 0}, {2, 0}, true);
    auto* noRadius = Circle("NoRadius", {0, 0}, 0.0f);
    auto* negative = Circle("Negative", {0, 0}, -1.0f);
    auto* line = world.CreateObject("Collinear")->AddComponent<PolygonCollider2D>();
    line->points = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    auto* pair = world.CreateObject("TwoPoints")->AddComponent<PolygonCollider2D>();
    pair->points = {{0, 0}, {1, 1}};
    auto* squashed = Box("Squashed", {0, 0, 0}, {1, 1}, true);
    squashed->transform->SetLocalScale({1, 0, 1});
    // A large trigger over the same place: a shape made by mistake would have something to
    // overlap.
    Box("Probe", {0, 0, 0}, {4, 4}, true);
    // Runs several frames so that a message repeated per frame would push the counts below above
    // 1.
    world.RunFor(0.2f);

    for (Collider2D* c : std::vector<Collider2D*>{flatBox, noRadius, negative, line, pair, squashed}) {
        SCOPED_TRACE(c->gameObject->name);
        EXPECT_EQ(physics->ShapeCount(*c), 0);
        // The name is searched with its quotes, so each object must be named in exactly one line.
        EXPECT_EQ(log.Containing("\"" + c->gameObject->name + "\""), 1);
    }
    EXPECT_TRUE(Log(flatBox)->entered.empty());
    EXPECT_TRUE(Log(noRadius)->entered.empty());
    // Only four of the six lines use this wording; the others give a different reason.
    EXPECT_EQ(log.Containing("has no area"), 4);
}

TEST_F(DegenerateShapeTest, ANonFinitePositionIsSkippedUntilItIsFixed) {
    LogLines log;
    auto* point = Circle("Point", {0, 0}, 0.5f);
    auto* glass = Box("Glass", {NaN, 0, 0}, {1, 1});
    world.Step();
    EXPECT_EQ(physics->ShapeCount(*glass), 0);
    EXPECT_EQ(log.Containing("non-finite"), 1);
    // A query with NaN coordinates finds nothing, even with a valid circle in the world.
    EXPECT_EQ(Physics2D::OverlapPoint({NaN, NaN}), nullptr);
    // The box now spans x from -0.3 to 0.7 and covers the circle's centre, so the next Step
    // reports it as a new entry.
    glass->transform->SetPosition({0.2f, 0, 0});
    world.Step();
    EXPECT_EQ(Log(point)->entered, std::vector<std::string>{"Glass"});
}

}  // namespace
