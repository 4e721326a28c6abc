/*
 * Checks that colliders follow their transforms: moving or scaling a node, or a parent above it,
 * must change what point queries find, which trigger events fire and what Bounds returns. The
 * first two tests change a transform and then call Step, since enter events are delivered there.
 * The last one compares Bounds with hand-computed rectangles, with no Step at all.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/Physics2D.h"
#include "engine/physics/PolygonCollider2D.h"
#include "tests/engine/physics/PhysicsFixture.h"

using namespace Engine;

namespace {

class ColliderTransformTest : public PhysicsFixture {};

// The tolerance absorbs rounding from rotation and scaling. Rect's x and y are the lower left
// corner, not the centre.
void ExpectRect(const Rect& got, const Rect& want) {
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
    EXPECT_NEAR(got.width, want.width, 1e-5f);
    EXPECT_NEAR(got.height, want.height, 1e-5f);
}

TEST_F(ColliderTransformTest, MovingAParentMovesTheCollidersBelowIt) {
    auto* parent = world.CreateObject("Level");
    auto* point = Circle("Point", {0, 0}, 0.5f);
    point->transform->SetParent(parent->transform, false);
    point->transform->SetLocalPosition({1, 0, 0});
    // The box spans x from 6.3 to 7.3. The circle starts at x = 1 and ends at 1.5, well clear of
    // it.
    auto* glass = Box("Glass", {6.8f, 0, 0}, {1, 1});
    world.Step();
    EXPECT_EQ(Physics2D::OverlapPoint({1, 0}), point);

    // The circle's centre goes to 5 + 1 = 6 and its edge to 6.5, which overlaps the box by 0.2.
    parent->transform->SetPosition({5, 0, 0});
    world.Step();
    EXPECT_EQ(Physics2D::OverlapPoint({1, 0}), nullptr);
    EXPECT_EQ(Physics2D::OverlapPoint({5.8f, 0}), point);
    EXPECT_EQ(Log(glass)->entered, std::vector<std::string>{"Point"});
}

TEST_F(ColliderTransformTest, ScaleChangesReshapeTheCollider) {
    auto* point = Circle("Point", {0, 0}, 0.5f);
    // The box spans x from 1.1 to 1.3, out of reach of a radius of 0.5.
    auto* glass = Box("Glass", {1.2f, 0, 0}, {0.2f, 0.2f});
    world.Step();
    EXPECT_TRUE(Log(point)->entered.empty());

    // The radius becomes 0.5 * 3 = 1.5 in both directions, so the point (0, 1.3) is covered
    // although y is not scaled.
    point->transform->SetLocalScale({3, 1, 1});  // stays round, takes the larger scale
    world.Step();
    EXPECT_EQ(Log(point)->entered, std::vector<std::string>{"Glass"});
    EXPECT_EQ(Physics2D::OverlapPoint({0, 1.3f}), point);

    point->transform->SetLocalScale({1, 1, 1});
    // This Step sees the two apart, which is what lets the later overlap count as a new entry.
    world.Step();
    EXPECT_EQ(Physics2D::OverlapPoint({0, 1.3f}), nullptr);
    // The width becomes 0.2 * 8 = 1.6, so the box reaches from 0.4 to 2.0 and meets the circle,
    // which ends at 0.5.
    glass->transform->SetLocalScale({8, 1, 1});  // the box grows back over the point
    world.Step();
    EXPECT_EQ(Log(point)->entered, (std::vector<std::string>{"Glass", "Glass"}));
}

TEST_F(ColliderTransformTest, BoundsFollowTheShapeAndItsNode) {
    struct Case {
        const char* name;
        Collider2D* collider;
        Rect expected;
    };
    auto* circle = Circle("circle with offset and scale", {2, 3}, 0.5f);
    // The offset is scaled with the node: the centre is 2 + 1 * 2 = 4 and the radius 0.5 * 2 = 1,
    // so the bounds start at (3,2) and measure 2 by 2.
    circle->offset = {1, 0};
    circle->transform->SetLocalScale({2, 1, 1});

    // An erase piece: the bounds are the sprite's area, with no skin.
    auto* piece = Box("piece", {1, 1, 0}, {4, 3});

    auto* turned = Box("box turned 90", {0, 0, 0}, {2, 1});
    turned->transform->SetRotation(90.0f);

    auto* parent = world.CreateObject("parent");
    parent->transform->SetPosition({10, 0, 0});
    parent->transform->SetLocalScale({2, 2, 1});
    auto* child = Box("box under a scaled parent", {0, 0, 0}, {1, 1});
    child->transform->SetParent(parent->transform, false);
    // The parent scales both place and size: the centre is 10 + 2 * 1 = 12 and the side is 2, so
    // the bounds start at x = 11.
    child->transform->SetLocalPosition({1, 0, 0});

    auto* polygon = world.CreateObject("polygon")->AddComponent<PolygonCollider2D>();
    polygon->points = {{0, 0}, {3, 1}, {1, 2}};
    polygon->offset = {-1, -1};

    auto* stroke = Edge("stroke", {{-1, 0}, {2, 0.5f}, {0, 3}});
    auto* tap = Edge("tap", {{4, 4}, {4, 4}});
    // With no points to enclose, the bounds shrink to the node's own position, (7,8), with zero
    // size.
    auto* empty = Edge("empty", {});
    empty->transform->SetPosition({7, 8, 0});

    const Case cases[] = {
        {"circle", circle, {3, 2, 2, 2}}, {"piece", piece, {-1, -0.5f, 4, 3}},  {"turned", turned, {-0.5f, -1, 1, 2}},
        {"child", child, {11, -1, 2, 2}}, {"polygon", polygon, {-1, -1, 3, 2}}, {"stroke", stroke, {-1, 0, 3, 3}},
        {"tap", tap, {4, 4, 0, 0}},       {"empty", empty, {7, 8, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRect(c.collider->Bounds(), c.expected);
    }
}

}  // namespace
