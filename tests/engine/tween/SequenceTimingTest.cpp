/*
 * Pins down the frame in which each part of a sequence takes effect, at the default step of 1/60
 * s. Scene and Flyer cover a sequence built inside Update, whose clock reads 0 s in that same
 * frame; tweens made between frames already receive the whole next step. Other tests cover steps
 * long enough to pass several parts at once, overlapping parts, and edits refused once playing has
 * begun. Callbacks record order or frame numbers, so both lateness and repetition show up.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/tween/TweenModule.h"
#include "engine/tween/Tweens.h"

using namespace Engine;

namespace {

// Builds an item's "grow, then fly into the slot, then check" sequence from
// its Update in a chosen frame, the way level code does.
class Flyer : public Component {
public:
    std::uint64_t startFrame = 1;
    std::uint64_t arrivedFrame = 0;
    int arrivals = 0;
    Sequence sequence;

    void Update() override {
        // The frame counter equals startFrame during one frame only, so the sequence is built
        // once.
        if (World::Current().FrameCount() != startFrame) return;
        sequence = Tweens::NewSequence()
                       .Append(Tweens::DoScale(transform, Vector3{1.3f, 1.3f, 1.3f}, 0.2f))
                       .Append(Tweens::DoLocalMove(transform, Vector3::Zero(), 0.5f))
                       .AppendCallback([this] {
                           // The callback holds this, so the component must outlive its sequence.
                           ++arrivals;
                           arrivedFrame = World::Current().FrameCount();
                       });
    }
};

// Member order matters: the world must exist before the module and objects made in it, and the
// flyer needs the item. The item is a child of the slot, so a local position of zero means it sits
// in the slot.
struct Scene {
    World world;
    TweenModule* tweens = world.AddModule(std::make_unique<TweenModule>());
    GameObject* slot = GameObject::Create("slot");
    GameObject* item = GameObject::Create("item", slot->transform);
    Flyer* flyer = item->AddComponent<Flyer>();

    explicit Scene(std::uint64_t startFrame = 5) {
        slot->transform->SetPosition({2, 3, 0});
        item->transform->SetLocalPosition({-4, 1, 0});
        // Set before the first step, so no Update has yet compared the frame with the default of
        // 1.
        flyer->startFrame = startFrame;
    }
    // Steps until the given frame has been played, and does nothing if it already has. Frames
    // cannot be rewound, so calls need rising numbers.
    void StepTo(std::uint64_t frame) {
        while (world.FrameCount() < frame) world.Step();
    }
};

}  // namespace

TEST(SequenceTimingTest, ScaleThenMoveThenCallbackLandOnExactFrames) {
    Scene s(5);  // created during frame 5's Update
    // From here on, elapsed time is (frame - 5) / 60 s.
    s.StepTo(5);
    ASSERT_TRUE(s.flyer->sequence.IsActive());
    EXPECT_FLOAT_EQ(s.flyer->sequence.Duration(), 0.7f);
    EXPECT_EQ(s.item->transform->LocalScale(), Vector3::One());  // first played at 0 s

    s.StepTo(16);  // 11 frames = 0.183 s
    const Vector3 growing = s.item->transform->LocalScale();
    EXPECT_GT(growing.x, 1.0f);
    EXPECT_LT(growing.x, 1.3f);
    s.StepTo(17);  // 12 frames = 0.2 s: the scale is done, the move has not begun
    EXPECT_EQ(s.item->transform->LocalScale(), (Vector3{1.3f, 1.3f, 1.3f}));
    EXPECT_EQ(s.item->transform->LocalPosition(), (Vector3{-4, 1, 0}));

    // 41 frames are 0.683 s, just short of the 0.7 s total, so the callback must not have run.
    s.StepTo(46);  // 41 frames
    EXPECT_EQ(s.flyer->arrivals, 0);
    EXPECT_NE(s.item->transform->LocalPosition(), Vector3::Zero());
    s.StepTo(47);  // 42 frames = 0.7 s
    EXPECT_EQ(s.flyer->arrivals, 1);
    EXPECT_EQ(s.flyer->arrivedFrame, 47u);
    EXPECT_EQ(s.item->transform->LocalPosition(), Vector3::Zero());
    // Local zero under the slot is the slot's own world position.
    EXPECT_EQ(s.item->transform->Position(), (Vector3{2, 3, 0}));
    EXPECT_TRUE(s.flyer->sequence.IsComplete());
    EXPECT_FALSE(s.flyer->sequence.IsActive());

    // Running on shows that the callback does not repeat and that the module has let go of the
    // finished sequence.
    s.world.RunFor(2.0f);
    EXPECT_EQ(s.flyer->arrivals, 1);
    EXPECT_EQ(s.tweens->ActiveCount(), 0u);
}

TEST(SequenceTimingTest, TweenCreatedBetweenFramesStartsCountingAtOnce) {
    World world;
    auto* go = GameObject::Create("go");
    int done = 0;
    Tweens::DoLocalMove(go->transform, {6, 0, 0}, 0.1f).SetEase(Ease::Linear).OnComplete([&] { ++done; });
    ASSERT_NE(world.GetModule<TweenModule>(), nullptr);  // added on first use
    world.Step();
    EXPECT_NEAR(go->transform->LocalPosition().x, 1.0f, 1e-4f);  // 1/6 of the way after one frame
    // Frames 2 to 5 bring the time to 0.083 s, still short of 0.1 s.
    for (int i = 0; i < 4; ++i) world.Step();
    EXPECT_EQ(done, 0);
    world.Step();  // 6 frames = 0.1 s
    EXPECT_EQ(done, 1);
    EXPECT_EQ(go->transform->LocalPosition(), (Vector3{6, 0, 0}));
}

TEST(SequenceTimingTest, LargeStepAppliesEveryEndStateOnTheWayInOrder) {
    struct Case {
        float step;
        bool scaled, moved, called;
    };
    // The parts end at 0.2 s and 0.7 s. A step of 0.3 s finishes the scale and puts the remaining
    // 0.1 s into the move, 0.7 s lands on the very end, and 5 s goes far past it.
    for (const Case c : {Case{0.3f, true, false, false}, Case{0.7f, true, true, true}, Case{5.0f, true, true, true}}) {
        SCOPED_TRACE(c.step);
        World world;
        auto* go = GameObject::Create("go");
        std::vector<std::string> order;
        Tweens::NewSequence()
            .Append(Tweens::DoScale(go->transform, 2.0f, 0.2f))
            .AppendCallback([&] { order.push_back("grown:" + std::to_string(go->transform->LocalScale().x)); })
            .Append(Tweens::DoMove(go->transform, {0, 5, 0}, 0.5f))
            .AppendCallback([&] { order.push_back("moved:" + std::to_string(go->transform->Position().y)); })
            .OnComplete([&] { order.push_back("complete"); });
        world.Step(c.step);
        EXPECT_EQ(go->transform->LocalScale() == (Vector3{2, 2, 2}), c.scaled);
        EXPECT_EQ(go->transform->Position() == (Vector3{0, 5, 0}), c.moved);
        if (c.called) {
            // Each callback saw the state its place in the timeline promises.
            EXPECT_EQ(order, (std::vector<std::string>{"grown:2.000000", "moved:5.000000", "complete"}));
        } else {
            EXPECT_EQ(order, (std::vector<std::string>{"grown:2.000000"}));
            EXPECT_GT(go->transform->Position().y, 0.0f);
        }
        // Completes the 0.3 s case and must add nothing to the other two, so each ends with three
        // entries.
        world.Step(5.0f);
        EXPECT_EQ(order.size(), 3u);  // nothing runs twice
    }
}

TEST(SequenceTimingTest, JoinIntervalInsertAndChainedMovesStartWhereThePreviousEnded) {
    World world;
    auto* a = GameObject::Create("a");
    auto* b = GameObject::Create("b");
    std::vector<std::pair<std::string, std::uint64_t>> calls;
    auto mark = [&](std::string what) {
        // Copies what, because the parameter is gone once mark returns; calls lives in the test
        // and is held by reference.
        return [&calls, what] { calls.emplace_back(what, World::Current().FrameCount()); };
    };
    // Timeline: first move 0 to 0.5 s with the scale joined at 0 s, pause to 0.75 s, callback,
    // second move to 1.25 s. InsertCallback takes an absolute time, so the one added last fires
    // first.
    Tweens::NewSequence()
        .Append(Tweens::DoMove(a->transform, {1, 0, 0}, 0.5f).SetEase(Ease::Linear))
        .Join(Tweens::DoScale(b->transform, 3.0f, 0.25f))
        .AppendInterval(0.25f)
        .AppendCallback(mark("after-interval"))
        .Append(Tweens::DoMove(a->transform, {1, 2, 0}, 0.5f).SetEase(Ease::Linear))
        .InsertCallback(0.1f, mark("inserted"));
    world.RunFor(0.25f);  // frame 15
    EXPECT_EQ(b->transform->LocalScale(), (Vector3{3, 3, 3}));
    EXPECT_NEAR(a->transform->Position().x, 0.5f, 1e-5f);
    world.RunFor(0.5f);  // 0.75 s: the interval is over
    EXPECT_NEAR(Vector3::Distance(a->transform->Position(), {1, 0, 0}), 0.0f, 1e-5f);
    // The second move has run 0.25 s of its 0.5 s, so y is 1. Had it started from the origin, x
    // would be about 0.5.
    world.RunFor(0.25f);  // 1.0 s: the second move is half way, from (1, 0) not from the origin
    EXPECT_NEAR(a->transform->Position().x, 1.0f, 1e-5f);
    EXPECT_NEAR(a->transform->Position().y, 1.0f, 1e-4f);
    // 0.1 s is frame 6 and 0.75 s is frame 45.
    EXPECT_EQ(calls, (std::vector<std::pair<std::string, std::uint64_t>>{{"inserted", 6}, {"after-interval", 45}}));
}

TEST(SequenceTimingTest, EditingAPlayingSequenceOrReusingATweenIsRefused) {
    World world;
    auto* go = GameObject::Create("go");
    Tween lone = Tweens::DoScale(go->transform, 2.0f, 1.0f);
    Sequence seq = Tweens::NewSequence().AppendInterval(1.0f);
    // One step sets both lone and seq playing, which is what makes the edits below too late.
    world.Step();
    seq.Append(Tweens::DoMove(go->transform, {9, 9, 0}, 0.1f));  // already playing: the move plays alone
    Sequence other = Tweens::NewSequence();
    other.Append(lone);  // already playing: stays on its own
    // Neither refused tween adds to a duration: seq keeps its 1 s interval and other stays empty.
    EXPECT_FLOAT_EQ(seq.Duration(), 1.0f);
    EXPECT_FLOAT_EQ(other.Duration(), 0.0f);
    world.RunFor(1.0f);
    EXPECT_EQ(go->transform->LocalScale(), (Vector3{2, 2, 2}));
    EXPECT_EQ(go->transform->Position(), (Vector3{9, 9, 0}));
    // The refused tweens still reached their targets and ended, and the empty sequence does not
    // linger as active either.
    EXPECT_EQ(world.GetModule<TweenModule>()->ActiveCount(), 0u);
}
