/*
 * Checks the easing curves as plain functions, then plays tweens and looping sequences through a
 * World and compares positions at chosen times. Tests that play tweens create the World first,
 * since the objects and tweens made afterwards are not told which world they belong to. A default
 * step is 1/60 s, so times convert directly to frame counts. Values in mid-flight get a tolerance,
 * while end states are mostly compared exactly.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/tween/Easing.h"
#include "engine/tween/Tweens.h"

using namespace Engine;

TEST(EasingTest, EndPointsAreExactAndShapesAreRight) {
    struct Case {
        Ease ease;
        float at;
        float expected;
    };
    // Reference values of the standard curves.
    const Case cases[] = {
        {Ease::Linear, 0.5f, 0.5f},        {Ease::InQuad, 0.5f, 0.25f},        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},  {Ease::InOutQuad, 0.75f, 0.875f},   {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InCubic, 0.5f, 0.125f},     {Ease::InOutCubic, 0.25f, 0.0625f}, {Ease::OutBack, 0.5f, 1.0876975f},
        {Ease::InBack, 0.5f, -0.0876975f}, {Ease::InSine, 0.5f, 0.29289322f},  {Ease::OutSine, 0.5f, 0.70710678f},
    };
    // InOutQuad at 0.25 is 2 * 0.25 * 0.25 = 0.125. OutBack goes above 1 and InBack below 0, so
    // results must not be clamped to 0..1.
    for (const Case& c : cases) {
        SCOPED_TRACE(EnumName(c.ease));
        EXPECT_NEAR(Easing::Evaluate(c.ease, c.at), c.expected, 1e-5f);
    }
    // Walks the table of enum names, so an ease added there is tested too; this needs enum values
    // that count up from 0. Times outside 0..1 are clamped: -0.5 gives the start and 7 the end.
    for (std::size_t i = 0; i < std::size(EnumNames<Ease>::values); ++i) {
        const auto ease = static_cast<Ease>(i);
        SCOPED_TRACE(EnumName(ease));
        EXPECT_EQ(Easing::Evaluate(ease, 0.0f), 0.0f);
        EXPECT_EQ(Easing::Evaluate(ease, 1.0f), 1.0f);
        EXPECT_EQ(Easing::Evaluate(ease, -0.5f), 0.0f);
        EXPECT_EQ(Easing::Evaluate(ease, 7.0f), 1.0f);
    }
}

TEST(EasingTest, EveryEaseLandsExactlyOnTheTargetAndBackOvershoots) {
    for (std::size_t i = 0; i < std::size(EnumNames<Ease>::values); ++i) {
        const auto ease = static_cast<Ease>(i);
        SCOPED_TRACE(EnumName(ease));
        World world;
        auto* go = GameObject::Create("go");
        go->transform->SetLocalPosition({0.1f, 0.2f, 0.3f});
        const Vector3 to{3.7f, -2.1f, 0.3f};
        Tweens::DoLocalMove(go->transform, to, 0.5f).SetEase(ease);
        float maxX = 0.0f;
        // 29 of the 30 frames, so the maximum is taken strictly before the tween ends.
        for (int f = 0; f < 29; ++f) {
            world.Step();
            maxX = std::max(maxX, go->transform->LocalPosition().x);
        }
        // Only these two may pass 3.7 on the way. InBack swings below the start instead, so it
        // belongs with the rest.
        if (ease == Ease::OutBack || ease == Ease::InOutBack) EXPECT_GT(maxX, to.x);
        else EXPECT_LE(maxX, to.x);
        world.Step();                                   // 30 frames = 0.5 s
        // Start plus difference can round to a neighbouring float, so the last frame has to yield
        // the target itself.
        EXPECT_EQ(go->transform->LocalPosition(), to);  // bit-exact, not just near
    }
}

TEST(LoopTest, YoyoPlaysBackOnOddPassesAndCompletesAfterTheLast) {
    World world;
    auto* go = GameObject::Create("go");
    int done = 0;
    Tween t = Tweens::DoLocalMove(go->transform, {10, 0, 0}, 1.0f)
                  .SetEase(Ease::InQuad)
                  .SetLoops(3, LoopType::Yoyo)
                  .OnComplete([&] { ++done; });
    // Three passes of 1 s each; passing false asks for a single pass.
    EXPECT_FLOAT_EQ(t.Duration(), 3.0f);
    EXPECT_FLOAT_EQ(t.Duration(false), 1.0f);
    world.RunFor(0.5f);
    EXPECT_NEAR(go->transform->LocalPosition().x, 2.5f, 1e-3f);  // InQuad at half way
    world.RunFor(0.5f);                                          // summed frame steps land a hair past the turn
    EXPECT_NEAR(go->transform->LocalPosition().x, 10.0f, 1e-5f);
    // 1.5 s is half way through the backward pass. Mirroring the curve gives 10 * 0.25 = 2.5,
    // whereas easing afresh from 10 to 0 would give 7.5.
    world.RunFor(0.5f);
    EXPECT_NEAR(go->transform->LocalPosition().x, 2.5f, 1e-3f);  // backward: the same curve mirrored
    world.RunFor(0.5f);
    EXPECT_NEAR(go->transform->LocalPosition().x, 0.0f, 1e-5f);
    EXPECT_EQ(done, 0);
    // The third pass runs forward again, so the tween ends at 10, and only now does OnComplete
    // fire.
    world.RunFor(1.0f);
    EXPECT_EQ(go->transform->LocalPosition().x, 10.0f);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(t.IsActive());
}

TEST(LoopTest, EndlessRestartJumpsBackToTheStartValueAndNeverCompletes) {
    World world;
    auto* go = GameObject::Create("go");
    go->transform->SetPosition({-2, 0, 0});
    int done = 0;
    Tween t =
        Tweens::DoMove(go->transform, {2, 0, 0}, 1.0f).SetEase(Ease::Linear).SetLoops(-1).OnComplete([&] { ++done; });
    // Two full passes and a quarter of the third: -2 + 4 * 0.25 = -1. The step of 100 s below adds
    // whole passes only, so the position must not change.
    world.RunFor(2.25f);
    EXPECT_NEAR(go->transform->Position().x, -1.0f, 1e-3f);
    world.Step(100.0f);  // a huge step over many passes
    EXPECT_NEAR(go->transform->Position().x, -1.0f, 1e-3f);
    EXPECT_TRUE(t.IsActive());
    EXPECT_EQ(done, 0);
    t.Kill();
    EXPECT_FALSE(t.IsActive());
}

TEST(LoopTest, LoopingHintSequenceRepeatsItsCallbacksEachPass) {
    // A hand placed on the item, slid to the target in 2.5 s, then a pause: every 5 s.
    World world;
    auto* item = GameObject::Create("item");
    auto* target = GameObject::Create("target");
    auto* hand = GameObject::Create("hand");
    item->transform->SetPosition({-3, 1, 0});
    target->transform->SetPosition({2, -4, 0});
    std::vector<std::uint64_t> placed;
    Sequence hint = Tweens::NewSequence()
                        .AppendCallback([&] {
                            // Reads the item's position on each pass, while the target's position
                            // below is read once, when the sequence is built.
                            hand->transform->SetPosition(item->transform->Position());
                            placed.push_back(world.FrameCount());
                        })
                        .Append(Tweens::DoMove(hand->transform, target->transform->Position(), 2.5f))
                        .AppendInterval(2.5f)
                        .SetLoops(-1, LoopType::Restart);
    world.Step();  // placed, then one frame of the slide
    EXPECT_NEAR(Vector3::Distance(hand->transform->Position(), {-3, 1, 0}), 0.0f, 0.1f);
    // 151 frames in, the slide is over and the hand rests at the target during the pause.
    world.RunFor(2.5f);
    EXPECT_EQ(hand->transform->Position(), (Vector3{2, -4, 0}));
    world.RunFor(2.5f);
    // The first callback is due at 0 s and runs in frame 1. One pass lasts 5 s, or 300 frames, so
    // the next runs in frame 300, and frame 301 already finds the hand sliding.
    EXPECT_EQ(placed, (std::vector<std::uint64_t>{1, 300}));
    EXPECT_NE(hand->transform->Position(), (Vector3{2, -4, 0}));  // sliding again from the item
    world.RunFor(10.0f);
    // Frame 901 is reached, with callbacks in frames 1, 300, 600 and 900. After Kill the count
    // must stay there.
    EXPECT_EQ(placed.size(), 4u);
    hint.Kill();
    world.RunFor(10.0f);
    EXPECT_EQ(placed.size(), 4u);
}

TEST(LoopTest, YoyoSequenceRewindsChildrenInReverse) {
    World world;
    auto* go = GameObject::Create("go");
    int calls = 0;
    Tweens::NewSequence()
        .Append(Tweens::DoLocalMove(go->transform, {1, 0, 0}, 0.5f).SetEase(Ease::Linear))
        .Append(Tweens::DoLocalMove(go->transform, {1, 1, 0}, 0.5f).SetEase(Ease::Linear))
        .AppendCallback([&] { ++calls; })
        .SetLoops(2, LoopType::Yoyo);
    world.RunFor(1.0f);
    EXPECT_EQ(go->transform->LocalPosition(), (Vector3{1, 1, 0}));
    // 1.75 s is 0.75 s into the backward pass, which mirrors to 0.25 s on the timeline: the first
    // move half done, the second not begun.
    world.RunFor(0.75f);  // backward: the second move is undone, the first half undone
    EXPECT_NEAR(go->transform->LocalPosition().x, 0.5f, 1e-4f);
    EXPECT_NEAR(go->transform->LocalPosition().y, 0.0f, 1e-6f);
    world.RunFor(0.25f);
    EXPECT_EQ(go->transform->LocalPosition(), Vector3::Zero());
    EXPECT_EQ(calls, 1);  // callbacks run on forward passes only
}
