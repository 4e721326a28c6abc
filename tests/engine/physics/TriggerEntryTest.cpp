/*
 * Steps a physics world and checks, by name and count, which trigger entries each object was told
 * about. The tests place colliders, change them by drawing, moving, disabling or replacing points,
 * then step the world, since entries are expected to arrive during steps. Stroke grows an edge
 * collider point by point, with a step after each one. The checks read the recorder attached to
 * each object, whose list keeps growing for the whole test, so counts are cumulative and an
 * unwanted repeat shows up as an extra entry.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/Rigidbody2D.h"
#include "tests/engine/physics/PhysicsFixture.h"

using namespace Engine;

namespace {

/// Draws like the game's draw tool: one point per frame, at most `stepLength`
/// apart, the whole list handed to the edge collider each time.
class Stroke {
public:
    // The list begins with the start point twice, so the collider gets a two-point, zero-length
    // segment before the stroke moves. The step lets the world see the stroke at its start before
    // the first move.
    Stroke(EdgeCollider2D* edge, World& world, Vector2 start) : edge(edge), world(world), points{start, start} {
        edge->SetPoints(points);
        world.Step();
    }
    // Splits the move into equal pieces no longer than stepLength and steps the world after each.
    // From (-2, 0) to (3, 0) the length is 5, and 5 / 0.15 = 33.3 rounds up to 34 pieces. A move
    // of zero length still adds one point and takes one step.
    void To(Vector2 target, float stepLength = 0.15f) {
        // A copy, because points.back() changes as the loop appends; every piece must be
        // interpolated from the original start.
        Vector2 from = points.back();
        const float length = Vector2::Distance(from, target);
        const int steps = std::max(1, static_cast<int>(std::ceil(length / stepLength)));
        for (int i = 1; i <= steps; ++i) {
            points.push_back(Vector2::Lerp(from, target, static_cast<float>(i) / static_cast<float>(steps)));
            // The full list goes in, so older segments stay part of the collider and keep
            // overlapping whatever they already cross.
            edge->SetPoints(points);
            world.Step();
        }
    }

private:
    // Not owned: the collider and the world must outlive the stroke.
    EdgeCollider2D* edge;
    World& world;
    std::vector<Vector2> points;
};

class TriggerEntryTest : public PhysicsFixture {};

// A covers x -0.5 to 0.5 and B x 2.5 to 3.5, so the stroke passes through A and stops in B's
// centre. The later targets lie at most 0.3 from that centre, well inside the radius of 0.5.
TEST_F(TriggerEntryTest, GrowingStrokeEntersEachPointOnceWhileInside) {
    auto* a = Circle("A", {0, 0}, 0.5f);
    auto* b = Circle("B", {3, 0}, 0.5f);
    auto* line = Edge("MyLineDraw", {});
    Stroke stroke(line, world, {-2, 0});
    stroke.To({3, 0});
    // Wandering about inside B adds segments that all overlap it: nothing new.
    stroke.To({3.2f, 0.2f});
    stroke.To({2.8f, -0.2f});
    stroke.To({3.0f, 0.3f});
    world.Step();

    EXPECT_EQ(Log(a)->entered, std::vector<std::string>{"MyLineDraw"});
    EXPECT_EQ(Log(b)->entered, std::vector<std::string>{"MyLineDraw"});
    EXPECT_EQ(Log(line)->entered, (std::vector<std::string>{"A", "B"}));
}

// An entry counts per visit of the stroke's growing end, not once per pair of objects: old
// segments go on crossing A, yet each return from outside must report again.
TEST_F(TriggerEntryTest, StrokeThatLeavesAndComesBackReportsAgain) {
    auto* a = Circle("A", {0, 0}, 0.5f);
    auto* line = Edge("MyLineDraw", {});
    Stroke stroke(line, world, {-2, 0});
    stroke.To({2, 0});  // through A and out
    EXPECT_EQ(Log(a)->Count("MyLineDraw"), 1);
    // Both moves keep a distance of 2 from A's centre, so the count has to stay at 1.
    stroke.To({2, 2});
    stroke.To({0, 2});
    EXPECT_EQ(Log(a)->Count("MyLineDraw"), 1);
    stroke.To({0, 0.1f});  // back in from above, while the first pass still crosses A
    EXPECT_EQ(Log(a)->Count("MyLineDraw"), 2);
    stroke.To({0.2f, -0.2f});  // staying inside
    EXPECT_EQ(Log(a)->Count("MyLineDraw"), 2);
    stroke.To({0, -2});
    stroke.To({-2, -2});
    stroke.To({-0.1f, 0});  // third entry, from the left
    EXPECT_EQ(Log(a)->Count("MyLineDraw"), 3);
    // The line hears of the same three entries as A, so both sides agree.
    EXPECT_EQ(Log(line)->Count("A"), 3);
}

// Whether an overlap is new depends on the state before the change, not on the shapes being new.
// The first three point lists all cross A and count as one overlap; only a list that misses A ends
// it.
TEST_F(TriggerEntryTest, ReplacedPointsReportOnlyOverlapsThatBegin) {
    auto* a = Circle("A", {0, 0}, 0.5f);
    auto* line = Edge("MyLineDraw", {{-2, 0}, {2, 0}});
    world.Step();
    ASSERT_EQ(Log(a)->Count("MyLineDraw"), 1);

    // Every shape is re-created, the overlap persists: no new entry.
    line->SetPoints({{2, 0.1f}, {0, 0.1f}, {-2, 0.2f}});
    world.Step();
    line->points = {{0, -2}, {0, 2}};  // through the field, not the setter
    world.Step();
    EXPECT_EQ(Log(a)->Count("MyLineDraw"), 1);

    // The step with the line far away is what ends the overlap. The next list runs at y = 0.3,
    // inside A's radius of 0.5, and so begins a second one.
    line->SetPoints({{5, 5}, {6, 5}});
    world.Step();
    line->SetPoints({{-1, 0.3f}, {1, 0.3f}});
    world.Step();
    EXPECT_EQ(Log(a)->Count("MyLineDraw"), 2);
}

// Tries all 16 pairings of trigger body and solid body. The circle reaches x + 0.5 and the box
// starts at x + 0.1, so each pair overlaps by 0.4 from the start, while a spacing of 10 keeps the
// pairs apart.
TEST_F(TriggerEntryTest, EveryBodyTypeCombinationReportsOnce) {
    enum class Body { None, Static, Kinematic, Dynamic };
    const Body all[] = {Body::None, Body::Static, Body::Kinematic, Body::Dynamic};
    auto give = [](Component* c, Body body) {
        // None leaves the collider without any Rigidbody2D, which is a case of its own.
        if (body == Body::None) return;
        auto* rb = c->gameObject->AddComponent<Rigidbody2D>();
        rb->bodyType = body == Body::Static      ? RigidbodyType2D::Static
                       : body == Body::Kinematic ? RigidbodyType2D::Kinematic
                                                 : RigidbodyType2D::Dynamic;
    };
    struct Case {
        Component* trigger;
        Component* solid;
    };
    std::vector<Case> cases;
    float x = 0.0f;
    for (Body bt : all)
        for (Body bs : all) {
            // Names take the index the case will get, because cases grows only after both objects
            // exist. The checks below rebuild the names from that index.
            auto* t = Circle("T" + std::to_string(cases.size()), {x, 0}, 0.5f, true);
            auto* s = Box("S" + std::to_string(cases.size()), {x + 0.6f, 0, 0}, {1, 1}, false);
            give(t, bt);
            give(s, bs);
            cases.push_back({t, s});
            x += 10.0f;
        }
    world.RunFor(1.0f);  // long enough for any body to have fallen asleep
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The index tells the pairing: i / 4 selects the trigger's body and i % 4 the solid's.
        // Case 6 is a static trigger with a kinematic solid.
        SCOPED_TRACE("case " + std::to_string(i));
        // Comparing the whole list catches a missing entry, a repeated one and one from a
        // neighbouring pair.
        EXPECT_EQ(Log(cases[i].trigger)->entered, std::vector<std::string>{"S" + std::to_string(i)});
        EXPECT_EQ(Log(cases[i].solid)->entered, std::vector<std::string>{"T" + std::to_string(i)});
    }
}

TEST_F(TriggerEntryTest, EveryComponentOfBothObjectsHearsIncludingDisabledOnes) {
    auto* point = Circle("Point", {0, 0}, 0.5f);
    auto* second = point->gameObject->AddComponent<TriggerRecorder>();
    // A disabled component must still be told of the entry, as long as its object is part of the
    // overlap.
    second->SetEnabled(false);
    auto* line = Edge("MyLineDraw", {{-1, 0}, {1, 0}});
    Collider2D* seenByLine = nullptr;
    // Set before the only step, since the entry arrives during it. The recorder passes on the
    // other side's collider, which must be the circle itself.
    Log(line)->onEnter = [&](Collider2D* other) { seenByLine = other; };
    world.Step();

    EXPECT_EQ(Log(point)->entered, std::vector<std::string>{"MyLineDraw"});
    EXPECT_EQ(second->entered, std::vector<std::string>{"MyLineDraw"});
    EXPECT_EQ(seenByLine, point);
    EXPECT_EQ(seenByLine->Tag(), "Untagged");
}

// The two boxes are solid and overlap by half a unit, yet report nothing because neither is a
// trigger.
TEST_F(TriggerEntryTest, OnlyPairsWithATriggerOnDifferentObjectsReport) {
    auto* solidA = Box("SolidA", {0, 0, 0}, {1, 1});
    auto* solidB = Box("SolidB", {0.5f, 0, 0}, {1, 1});
    auto* t1 = Circle("T1", {10, 0}, 0.5f);
    auto* t2 = Circle("T2", {10.5f, 0}, 0.5f);
    // Two colliders of one object never meet each other.
    auto* self = Circle("Self", {20, 0}, 0.5f);
    self->gameObject->AddComponent<BoxCollider2D>()->isTrigger = true;
    world.RunFor(0.5f);

    EXPECT_TRUE(Log(solidA)->entered.empty());
    EXPECT_TRUE(Log(solidB)->entered.empty());
    EXPECT_EQ(Log(t1)->entered, std::vector<std::string>{"T2"});  // once, though both are triggers
    EXPECT_EQ(Log(t2)->entered, std::vector<std::string>{"T1"});
    EXPECT_TRUE(Log(self)->entered.empty());
}

// The circle stays inside the box throughout, so each new entry comes only from switching a
// collider or its object off and on. The count goes 1, 2, 3.
TEST_F(TriggerEntryTest, DisablingOrHidingEndsTheOverlapAndReturningBeginsItAgain) {
    auto* item = Circle("Item", {0, 0}, 0.5f, false);
    auto* glass = Box("Glass", {0.2f, 0, 0}, {1, 1}, true);
    world.Step();
    ASSERT_EQ(Log(glass)->Count("Item"), 1);

    item->SetEnabled(false);
    world.RunFor(0.2f);
    EXPECT_EQ(Log(glass)->Count("Item"), 1);
    item->SetEnabled(true);
    world.Step();
    EXPECT_EQ(Log(glass)->Count("Item"), 2);

    glass->gameObject->SetActive(false);
    // The step while the object is hidden lets the world see the overlap end before it returns.
    world.Step();
    glass->gameObject->SetActive(true);
    world.Step();
    EXPECT_EQ(Log(glass)->Count("Item"), 3);
}

TEST_F(TriggerEntryTest, MovingANodeIntoATriggerBeginsAnOverlapEachTime) {
    auto* point = Circle("Point", {0, 0}, 0.5f);
    auto* glass = Box("Glass", {5, 0, 0}, {1, 1});
    // At x = 0.3 the box covers -0.2 to 0.8 and meets the circle; at x = 5 it starts at 4.5, far
    // out of reach. The second step inside must add nothing, so three passes give three entries.
    for (int pass = 0; pass < 3; ++pass) {
        glass->transform->SetPosition({0.3f, 0, 0});
        world.Step();
        world.Step();
        glass->transform->SetPosition({5, 0, 0});
        world.Step();
    }
    EXPECT_EQ(Log(point)->Count("Glass"), 3);
}

TEST_F(TriggerEntryTest, APausedWorldReportsWhenItResumes) {
    auto* point = Circle("Point", {0, 0}, 0.5f);
    Box("Glass", {0.3f, 0, 0}, {1, 1});
    // With a time scale of zero the steps report nothing, but the waiting overlap is not lost: the
    // first step after resuming reports it once.
    world.SetTimeScale(0.0f);
    for (int i = 0; i < 5; ++i) world.Step();
    EXPECT_TRUE(Log(point)->entered.empty());
    world.SetTimeScale(1.0f);
    world.Step();
    EXPECT_EQ(Log(point)->Count("Glass"), 1);
}

// Uses no fixture, because the colliders have to exist before the physics module does. The module
// must pick them up when it joins and report their overlap in its first step.
TEST(PhysicsModuleJoinTest, CollidersMadeBeforeTheModuleStillTakePart) {
    RegisterPhysicsTypes();
    World world;
    auto* a = world.CreateObject("A");
    a->AddComponent<CircleCollider2D>()->isTrigger = true;
    auto* log = a->AddComponent<TriggerRecorder>();
    world.CreateObject("B")->AddComponent<CircleCollider2D>();
    world.Step();  // no physics yet
    world.AddModule(std::make_unique<PhysicsModule>());
    world.Step();
    EXPECT_EQ(log->entered, std::vector<std::string>{"B"});
}

}  // namespace
