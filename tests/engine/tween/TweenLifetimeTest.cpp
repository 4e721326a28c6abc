/*
 * Checks what becomes of a running tween or sequence when its target, its linked object or the
 * whole world goes away, and what a handle reports afterwards. The tests start animations through
 * Tweens, advance simulated time with World::Step and RunFor, then count callbacks and compare
 * transforms. Time is counted in frames of 1/60 s, so durations translate directly into frame
 * numbers. Callbacks write into locals or fields by reference, which therefore have to stay in
 * place while the world is stepped.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/tween/TweenModule.h"
#include "engine/tween/Tweens.h"

using namespace Engine;

namespace {

// Requests a destroy from Update in a chosen frame: before the animation
// step of that frame, like a Next button pressed while an item still flies.
class Destroyer : public Component {
public:
    GameObject* victim = nullptr;
    std::uint64_t atFrame = 0;
    void Update() override {
        if (World::Current().FrameCount() == atFrame) GameObject::Destroy(victim);
    }
};

// A level, a slot and an item flying home, nested so that destroying the level takes the item with
// it. The world is declared first because the initializers after it add a module and create
// objects in it; it is also destroyed last. The callbacks capture this, so a Level must not be
// copied or moved once built.
struct Level {
    World world;
    TweenModule* tweens = world.AddModule(std::make_unique<TweenModule>());
    GameObject* level = GameObject::Create("level");
    GameObject* slot = GameObject::Create("slot", level->transform);
    GameObject* item = GameObject::Create("item", slot->transform);
    int checks = 0;
    bool completed = false;
    Sequence flight;

    Level() {
        item->transform->SetLocalPosition({3, 0, 0});
        flight = Tweens::NewSequence()
                     .Append(Tweens::DoScale(item->transform, 1.3f, 0.2f))
                     .Append(Tweens::DoLocalMove(item->transform, Vector3::Zero(), 0.5f))
                     .AppendCallback([this] { ++checks; })
                     .OnComplete([this] { completed = true; });
    }
};

}  // namespace

TEST(TweenLifetimeTest, SequenceWhoseTargetIsDestroyedMidwayEndsQuietly) {
    // The item itself, or the level it belongs to, goes while the item flies.
    for (bool wholeLevel : {false, true}) {
        SCOPED_TRACE(wholeLevel);
        Level l;
        // 0.3 s is past the 0.2 s scale and 0.1 s into the 0.5 s move, so the sequence is on its
        // second part when the target goes.
        l.world.RunFor(0.3f);
        ASSERT_TRUE(l.flight.IsActive());
        GameObject::Destroy(wholeLevel ? l.level : l.item);
        EXPECT_FALSE(l.flight.IsActive());  // a requested destroy already counts
        // The handle goes inactive at the request itself, but the module's own count is read after
        // a step has passed.
        l.world.Step();
        EXPECT_EQ(l.tweens->ActiveCount(), 0u);
        l.world.RunFor(1.0f);  // ASan: nothing touches the deleted node
        EXPECT_EQ(l.checks, 0);
        EXPECT_FALSE(l.completed);
        EXPECT_FALSE(l.flight.IsComplete());
        // On a live tween, Kill(true) jumps to the end and completes it. Here the sequence has
        // already ended, so the same call must not run the appended callback.
        l.flight.Kill(true);  // handles outlive their tween harmlessly
        EXPECT_EQ(l.checks, 0);
    }
}

TEST(TweenLifetimeTest, DestroyRequestedInTheArrivalFrameStopsTheCallback) {
    Level l;
    auto* d = GameObject::Create("input")->AddComponent<Destroyer>();
    // The Destroyer sits on its own object outside the level, so it is not part of the tree it
    // destroys.
    d->victim = l.level;
    // The scale and the move last 0.2 + 0.5 = 0.7 s, which is 42 frames at 60 per second.
    d->atFrame = 42;  // the sequence would end in this frame's animation step
    l.world.RunFor(1.0f);
    EXPECT_EQ(l.checks, 0);
    EXPECT_FALSE(l.completed);
}

// The first callback destroys the target that a later part of the same sequence still has to
// scale. The second callback, the second scale and OnComplete must all be dropped, so the list
// holds just the 1.
TEST(TweenLifetimeTest, CallbackThatDestroysTheTargetEndsTheRest) {
    World world;
    auto* go = GameObject::Create("go");
    std::vector<int> ran;
    Tweens::NewSequence()
        .Append(Tweens::DoScale(go->transform, 2.0f, 0.1f))
        .AppendCallback([&] {
            ran.push_back(1);
            GameObject::Destroy(go);
        })
        .AppendCallback([&] { ran.push_back(2); })
        .Append(Tweens::DoScale(go->transform, 1.0f, 0.1f))
        .OnComplete([&] { ran.push_back(3); });
    // The parts last 0.2 s in total, so the second callback and OnComplete would also fall due
    // inside this step. The sequence has to notice the destroy between two parts, not just between
    // two frames.
    world.Step(1.0f);  // one step crosses everything
    EXPECT_EQ(ran, std::vector<int>{1});
}

TEST(TweenLifetimeTest, LinkedCallbackSequenceEndsWithItsObject) {
    World world;
    auto* owner = GameObject::Create("owner");
    int calls = 0;
    // An interval and a callback animate no transform, so there is no target whose end could stop
    // the sequence. SetLink supplies the object it depends on.
    Sequence s = Tweens::NewSequence().AppendInterval(0.5f).AppendCallback([&] { ++calls; }).SetLink(owner);
    // Half of the 0.5 s interval has passed, so the callback is still due when the owner is
    // destroyed, and the run afterwards goes well past its time.
    world.RunFor(0.25f);
    GameObject::Destroy(owner);
    world.RunFor(1.0f);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(s.IsActive());
}

TEST(TweenLifetimeTest, KillStopsInPlaceAndKillCompleteJumpsToTheEnd) {
    World world;
    auto* a = GameObject::Create("a");
    auto* b = GameObject::Create("b");
    int doneA = 0, doneB = 0;
    // Linear easing makes the halfway position predictable: 0.5 s of 1 s gives x = 4 * 0.5 = 2.
    // The other tween keeps its default ease because only its end position is compared.
    Tween ta = Tweens::DoLocalMove(a->transform, {4, 0, 0}, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++doneA; });
    Tween tb = Tweens::DoLocalMove(b->transform, {4, 0, 0}, 1.0f).OnComplete([&] { ++doneB; });
    world.RunFor(0.5f);
    ta.Kill();
    tb.Kill(true);
    EXPECT_NEAR(a->transform->LocalPosition().x, 2.0f, 1e-4f);
    EXPECT_EQ(b->transform->LocalPosition(), (Vector3{4, 0, 0}));
    // Runs beyond the original end of both tweens, so a killed tween that kept moving, or a second
    // OnComplete, would show up in the checks below.
    world.RunFor(1.0f);
    EXPECT_NEAR(a->transform->LocalPosition().x, 2.0f, 1e-4f);
    EXPECT_EQ(doneA, 0);
    EXPECT_EQ(doneB, 1);
    EXPECT_FALSE(ta.IsActive());
    EXPECT_TRUE(tb.IsComplete());
}

TEST(TweenLifetimeTest, KillFromInsideCallbacksAndByTarget) {
    World world;
    auto* go = GameObject::Create("go");
    auto* other = GameObject::Create("other");
    int after = 0;
    Sequence self;
    // The lambda captures the variable self by reference and reads it when it runs, during the
    // step, by which time the assignment is done. The handle is therefore declared on a line of
    // its own first.
    self = Tweens::NewSequence().AppendCallback([&] { self.Kill(); }).AppendInterval(0.1f).AppendCallback([&] {
        ++after;
    });
    Tween moving = Tweens::DoMove(go->transform, {1, 1, 0}, 1.0f);
    Tween untouched = Tweens::DoMove(other->transform, {1, 1, 0}, 1.0f);
    world.Step();
    EXPECT_FALSE(self.IsActive());
    EXPECT_TRUE(Tweens::IsTweening(go->transform));
    // Killing by target returns how many tweens were stopped. The tween on the other object is not
    // counted and still reaches its end below.
    EXPECT_EQ(Tweens::Kill(go->transform), 1);
    EXPECT_FALSE(Tweens::IsTweening(go->transform));
    const Vector3 stopped = go->transform->Position();
    world.RunFor(1.0f);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(go->transform->Position(), stopped);
    EXPECT_EQ(other->transform->Position(), (Vector3{1, 1, 0}));
    EXPECT_FALSE(moving.IsActive());
}

TEST(TweenLifetimeTest, TweenStartedFromACallbackRunsFromTheNextFrame) {
    World world;
    auto* go = GameObject::Create("go");
    std::uint64_t secondDone = 0;
    Tweens::DoLocalMove(go->transform, {1, 0, 0}, 0.1f).OnComplete([&] {
        Tweens::DoLocalMove(go->transform, {1, 1, 0}, 0.1f).OnComplete([&] { secondDone = world.FrameCount(); });
    });
    world.RunFor(1.0f);
    // If the second move were already advanced in frame 6, where it is started, it would finish in
    // frame 11 instead.
    EXPECT_EQ(secondDone, 12u);  // 6 frames, then 6 more counted from frame 6
    EXPECT_EQ(go->transform->LocalPosition(), (Vector3{1, 1, 0}));
}

TEST(TweenLifetimeTest, WorldEndingWithTweensInFlightIsClean) {
    // Declared outside the block so that the handle outlives the world. The world ends 0.5 s into
    // a 1 s pass, with the tween still running, and later calls through the handle must do
    // nothing.
    Tween keep;
    {
        World world;
        auto* go = GameObject::Create("go");
        keep = Tweens::DoScale(go->transform, 2.0f, 1.0f).SetLoops(-1, LoopType::Yoyo);
        world.RunFor(0.5f);
    }
    EXPECT_FALSE(keep.IsActive());
    keep.Kill(true);
    keep.SetEase(Ease::Linear);
}
