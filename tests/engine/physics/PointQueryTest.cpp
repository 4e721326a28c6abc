/*
 * Checks which colliders Physics2D finds at a point and in what order. Candidates must be enabled,
 * on an active object and on a layer in the mask; they are then ordered by z, by the age of the
 * object, and by the order of components on one object. Most tests never call Step, because a
 * query has to reflect the current transforms and flags at once.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/physics/Physics2D.h"
#include "engine/physics/PolygonCollider2D.h"
#include "tests/engine/physics/PhysicsFixture.h"

using namespace Engine;

namespace {

class PointQueryTest : public PhysicsFixture {};

TEST_F(PointQueryTest, TheFrontColliderWinsWhenSeveralOverlap) {
    // Erase pieces lying over each other: equal z goes to the newer object,
    // a lower z (nearer the camera) beats creation order.
    auto* older = Box("Older", {0, 0, 0}, {4, 4});
    // It spans x from -1 to 3, the older box from -2 to 2. So 0.3 lies in both, and also in the
    // circle, while -1.5 lies in the older one alone.
    auto* newer = Box("Newer", {1, 0, 0}, {4, 4});
    auto* trigger = Circle("Trigger", {0, 0}, 0.5f);
    trigger->transform->SetPosition({0, 0, 1});  // behind both
    EXPECT_EQ(Physics2D::OverlapPoint({0.3f, 0}), newer);
    EXPECT_EQ(Physics2D::OverlapPointAll({0.3f, 0}), (std::vector<Collider2D*>{newer, older, trigger}));
    EXPECT_EQ(Physics2D::OverlapPoint({-1.5f, 0}), older);  // outside the newer one

    // A lower z outranks age, so the older box now comes first.
    older->transform->SetPosition({0, 0, -1});
    EXPECT_EQ(Physics2D::OverlapPoint({0.3f, 0}), older);

    // On one object, the collider added last.
    auto* extra = newer->gameObject->AddComponent<CircleCollider2D>();
    // Putting z back makes the boxes equal again, so age decides once more.
    older->transform->SetPosition({0, 0, 0});
    // The trigger is absent because its radius of 0.5 does not reach 0.7.
    EXPECT_EQ(Physics2D::OverlapPointAll({0.7f, 0}), (std::vector<Collider2D*>{extra, newer, older}));
}

TEST_F(PointQueryTest, OnlyShownEnabledCollidersInTheMaskAreFound) {
    auto* a = Box("A", {0, 0, 0}, {2, 2});
    auto* b = Box("B", {0, 0, 0}, {2, 2});
    b->gameObject->layer = 5;
    // Bit n of the mask stands for layer n. Without the mask B would win as the newer object; with
    // only bit 0 set, A on layer 0 is found.
    EXPECT_EQ(Physics2D::OverlapPoint({0, 0}, 1u << 0), a);
    EXPECT_EQ(Physics2D::OverlapPoint({0, 0}, 1u << 5), b);
    EXPECT_EQ(Physics2D::OverlapPoint({0, 0}, 1u << 3), nullptr);

    b->SetEnabled(false);
    EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), a);
    a->gameObject->SetActive(false);
    EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), nullptr);
    b->SetEnabled(true);
    // B returns on its own: A is still inactive.
    EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), b);
}

TEST_F(PointQueryTest, PolylinesAreHitWithinTheirSkin) {
    auto* line = Edge("Line", {{-1, 0}, {1, 0}, {1, 1}});
    struct Case {
        Vector2 at;
        bool hit;
    };
    // Distances of 0.005 to 0.009 from the line count as hits, 0.05 and 0.1 do not. (0.5, 0.5)
    // lies in the bend of the polyline, which is not filled.
    const Case cases[] = {{{0, 0}, true},        {{0, 0.008f}, true}, {{1.005f, 0.5f}, true}, {{0, 0.05f}, false},
                          {{0.5f, 0.5f}, false}, {{-1.1f, 0}, false}, {{1, 1.009f}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.at.x) + ", " + std::to_string(c.at.y));
        EXPECT_EQ(Physics2D::OverlapPoint(c.at), c.hit ? line : nullptr);
        // The collider's own test must agree with the world query for the same point.
        EXPECT_EQ(line->OverlapPoint(c.at), c.hit);
    }
}

TEST_F(PointQueryTest, PolygonsAndBoxesFollowTheirOutlineExactly) {
    // An L: the notch at (1.5, 1.5) is outside.
    auto* l = world.CreateObject("L")->AddComponent<PolygonCollider2D>();
    l->points = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    EXPECT_EQ(Physics2D::OverlapPoint({1.5f, 0.5f}), l);
    EXPECT_EQ(Physics2D::OverlapPoint({0.5f, 1.5f}), l);
    EXPECT_EQ(Physics2D::OverlapPoint({1.5f, 1.5f}), nullptr);
    // Only 0.01 past the inner corner at (1,1), on both axes.
    EXPECT_EQ(Physics2D::OverlapPoint({1.01f, 1.01f}), nullptr);  // no skin on solid shapes

    auto* box = Box("Box", {10, 0, 0}, {4, 1});
    // Turned by 90 degrees, the 4 by 1 box reaches 2 up and down but only 0.5 sideways. (10, 1.9)
    // is therefore inside, and (11.9, 0), which the unturned box would cover, is outside.
    box->transform->SetRotation(90.0f);
    EXPECT_EQ(Physics2D::OverlapPoint({10, 1.9f}), box);
    EXPECT_EQ(Physics2D::OverlapPoint({11.9f, 0}), nullptr);
}

TEST_F(PointQueryTest, AQuerySeesNodesMovedEarlierInTheFrame) {
    auto* glass = Box("Glass", {0, 0, 0}, {1, 1});
    world.Step();
    // No Step follows, so the query itself has to take in the new position.
    glass->transform->SetPosition({5, 5, 0});
    EXPECT_EQ(Physics2D::OverlapPoint({5, 5}), glass);
    EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), nullptr);
}

// Uses no fixture, since the fixture would add the physics module. The box lies at the queried
// point, yet without the module there is nothing to search.
TEST(PointQueryWithoutModuleTest, FindsNothing) {
    World world;
    world.CreateObject("A")->AddComponent<BoxCollider2D>();
    EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), nullptr);
    EXPECT_TRUE(Physics2D::OverlapPointAll({0, 0}).empty());
}

}  // namespace
