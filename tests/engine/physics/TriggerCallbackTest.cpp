/*
 * Checks what trigger callbacks may do while a Step is still delivering events: destroy either
 * object, move nodes, disable colliders, create objects or throw. The onEnter hook of a
 * TriggerRecorder makes the change, and the recorded names show which events still arrived. Events
 * follow the order in which objects and components were added, so the order of the builder calls
 * matters in these tests.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/WeakRef.h"
#include "engine/physics/Physics2D.h"
#include "tests/engine/physics/PhysicsFixture.h"

using namespace Engine;

namespace {

class TriggerCallbackTest : public PhysicsFixture {};

TEST_F(TriggerCallbackTest, DestroyingTheOtherObjectStopsItsPendingEvents) {
    // A joined first, so it hears first; it destroys the stroke, which also
    // overlaps B in the same step.
    auto* a = Circle("A", {0, 0}, 0.5f);
    auto* b = Circle("B", {1.5f, 0}, 0.5f);
    Log(a)->onEnter = [](Collider2D* other) { GameObject::Destroy(other->gameObject); };
    auto* line = Edge("MyLineDraw", {{-1, 0}, {2.5f, 0}});
    // A raw pointer would dangle once the stroke is destroyed; the weak reference turns false
    // instead and can be tested.
    WeakRef<GameObject> lineObject = line->gameObject;
    world.Step();

    EXPECT_EQ(Log(a)->entered, std::vector<std::string>{"MyLineDraw"});
    EXPECT_TRUE(Log(b)->entered.empty());
    EXPECT_FALSE(lineObject);
    // The point lies on the stroke but beyond B, which ends at x = 2, so a hit could only come
    // from a stroke that survived.
    EXPECT_EQ(Physics2D::OverlapPoint({2.2f, 0}), nullptr);
    world.RunFor(0.2f);
    EXPECT_EQ(Log(a)->entered.size(), 1u);
}

TEST_F(TriggerCallbackTest, DestroyingItsOwnObjectEndsItsSideOnly) {
    auto* a = Circle("A", {0, 0}, 0.5f);
    int secondCalls = 0;
    // A second recorder on the same object. Log still returns the first, so the destroying
    // callback runs before this one would.
    a->gameObject->AddComponent<TriggerRecorder>()->onEnter = [&](Collider2D*) { ++secondCalls; };
    Log(a)->onEnter = [a](Collider2D*) { GameObject::Destroy(a->gameObject); };
    auto* glass = Box("Glass", {0.2f, 0, 0}, {1, 1});
    world.Step();
    EXPECT_EQ(secondCalls, 0);  // its object was already on its way out
    // The other side hears nothing either, in this Step or in later ones: it must not be handed an
    // object that is being destroyed.
    EXPECT_TRUE(Log(glass)->entered.empty());
    world.RunFor(0.1f);
    EXPECT_TRUE(Log(glass)->entered.empty());
}

TEST_F(TriggerCallbackTest, MovingNodesInACallbackTakesEffectAtTheNextStep) {
    auto* a = Circle("A", {0, 0}, 0.5f);
    auto* glass = Box("Glass", {0.2f, 0, 0}, {1, 1});
    // Runs on each entry, so the second overlap moves the box away again.
    Log(a)->onEnter = [glass](Collider2D*) { glass->transform->SetPosition({9, 9, 0}); };
    world.Step();
    EXPECT_EQ(Log(glass)->entered, std::vector<std::string>{"A"});  // this step's event still arrives
    EXPECT_EQ(Physics2D::OverlapPoint({9, 9}), glass);
    // Without this Step the pair would never be seen apart, and putting the box back would not
    // count as a new entry.
    world.Step();  // the step sees them apart
    glass->transform->SetPosition({0, 0, 0});
    world.Step();
    // One entry from the first Step and one after the box came back.
    EXPECT_EQ(Log(a)->Count("Glass"), 2);
}

TEST_F(TriggerCallbackTest, DisablingTheFoundColliderReportsEachItemOnce) {
    // The search glass: its detector disables what it finds, two items at once.
    auto* detector = Box("Detector", {0, 0, 0}, {2, 2}, true);
    auto* item1 = Circle("Item1", {-0.5f, 0}, 0.3f, false);
    auto* item2 = Circle("Item2", {0.5f, 0}, 0.3f, false);
    Log(detector)->onEnter = [](Collider2D* other) { other->SetEnabled(false); };
    world.Step();
    // Moves the detector while it still covers both items, so the overlaps are looked at again; a
    // disabled item must not be reported a second time.
    detector->transform->SetPosition({0.1f, 0, 0});
    world.RunFor(0.2f);

    EXPECT_EQ(Log(detector)->entered, (std::vector<std::string>{"Item1", "Item2"}));
    EXPECT_FALSE(item1->IsEnabled());
    EXPECT_FALSE(item2->IsEnabled());
}

TEST_F(TriggerCallbackTest, ObjectsCreatedOrThrowingInCallbacksAreSafe) {
    auto* a = Circle("A", {0, 0}, 0.5f);
    // The object now has three recorders, called in the order added: the builder's, this one, and
    // the one added next.
    auto* thrower = a->gameObject->AddComponent<TriggerRecorder>();
    thrower->onEnter = [](Collider2D*) { throw std::runtime_error("boom"); };
    auto* later = a->gameObject->AddComponent<TriggerRecorder>();
    int made = 0;
    Log(a)->onEnter = [&](Collider2D*) {
        // Spawned overlaps A and so triggers this callback again. The counter lets only the first
        // call create an object; otherwise every entry would add another.
        if (made++ == 0) Circle("Spawned", {0.2f, 0}, 0.5f, false);
    };
    Box("Glass", {0.2f, 0, 0}, {1, 1});
    world.Step();
    // The exception ends only the callback that threw it; the recorder behind it still gets the
    // event.
    EXPECT_EQ(later->entered, std::vector<std::string>{"Glass"});  // after the throwing one
    // An object made during delivery takes part from the next Step on, so its entry comes second
    // in the list.
    world.Step();
    EXPECT_EQ(Log(a)->entered, (std::vector<std::string>{"Glass", "Spawned"}));
}

}  // namespace
