/*
 * Runs Animator in a world, frame by frame, and checks what its states do to a small object tree:
 * position, scale, colour, active flags and sprites. SetUp writes a clip and a controller that
 * names it, and Make builds the tree and attaches the controller. Tests then call Play, advance
 * time and compare the result with values worked out from the keys. The expected numbers therefore
 * depend on the JSON below, and changing a key means recalculating them.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/render/SpriteRenderer.h"
#include "tests/engine/anim/AnimTestSupport.h"

using namespace Engine;
using AnimTest::AnimFixture;
using AnimTest::Logged;

namespace {

// idle: loops x 0 -> 10 over one second. buttonNextAnimation: once, scale 0 -> 2 over 0.5 s.
const char* CONTROLLER = R"({
  "defaultState": "idle",
  "states": [
    {"name": "idle", "loop": true, "clip": {"tracks": [
        {"path": "", "property": "position", "keys": [[0, 0, 0], [1, 10, 0]]}]}},
    {"name": "buttonNextAnimation", "clip": "anim/buttonNext"},
    {"name": "hide", "clip": {"tracks": [
        {"path": "child/grand", "property": "active", "keys": [[0, true], [0.5, false]]},
        {"path": "missing/one", "property": "rotation", "keys": [[0, 0], [1, 90]]}]}}
  ]})";

// Tracks without a path act on the animator's own object. Color keys are time, then red, green,
// blue and alpha. The last two tracks are invalid on purpose, so three of the five survive
// loading.
const char* BUTTON_CLIP = R"({"tracks": [
    {"property": "scale", "keys": [[0, 0], [0.5, 2]]},
    {"path": "child", "property": "color", "keys": [[0, 1, 0, 0, 1], [0.5, 0, 0, 1, 0]]},
    {"path": "child", "property": "alpha", "interp": "step", "keys": [[0, 1], [0.25, 0.5]]},
    {"property": "shear", "keys": [[0, 1]]},
    {"property": "rotation", "keys": [[0, "x"]]}
  ]})";

class AnimatorTest : public AnimFixture {
protected:
    // The base SetUp comes first because Write needs the folder it creates. Both files must exist
    // before Make loads the controller, which refers to the clip by name.
    void SetUp() override {
        AnimFixture::SetUp();
        Write("anim/buttonNext", BUTTON_CLIP);
        Write("anim/button", CONTROLLER);
    }
    /// An object with a child "child" (with a sprite renderer) and a grandchild "child/grand".
    Animator* Make(bool active = true) {
        // Overwrites the members from any previous call, so a test that builds twice has to
        // destroy the first tree itself.
        root = GameObject::Create("Button");
        child = GameObject::Create("child", root->transform);
        renderer = child->AddComponent<SpriteRenderer>();
        grand = GameObject::Create("grand", child->transform);
        // Hidden while set up, like an object from data: it is enabled with its controller.
        root->SetActive(false);
        auto* a = root->AddComponent<Animator>();
        a->controller = AnimatorController::LoadAsset("anim/button");
        root->SetActive(active);
        return a;
    }
    float X() const { return root->transform->LocalPosition().x; }

    GameObject* root = nullptr;
    GameObject* child = nullptr;
    GameObject* grand = nullptr;
    SpriteRenderer* renderer = nullptr;
};

TEST_F(AnimatorTest, ControllerFileLoadsStatesAndReportsBadTracks) {
    auto controller = AnimatorController::LoadAsset("anim/button");
    ASSERT_EQ(controller->States().size(), 3u);
    EXPECT_EQ(controller->DefaultState()->name, "idle");
    const auto* next = controller->FindState("buttonNextAnimation");
    ASSERT_TRUE(next && next->clip);
    EXPECT_FALSE(next->loop);
    // No length is given in the clip, so it comes from the last key, at 0.5 s.
    EXPECT_FLOAT_EQ(next->Length(), 0.5f);
    // The unknown property and the text rotation are skipped with a line each.
    EXPECT_EQ(next->clip->Tracks().size(), 3u);
    EXPECT_TRUE(LoggedContaining("unknown \"property\" \"shear\""));
    EXPECT_TRUE(LoggedContaining("not a number"));
    // Loaded once and shared while in use.
    EXPECT_EQ(AnimatorController::LoadAsset("anim/button").get(), controller.get());
}

TEST_F(AnimatorTest, MissingOrBrokenControllerGivesNoStatesAndPlayLogs) {
    Write("anim/broken", "{ not json");
    // One file does not exist and the other cannot be parsed; both must give a usable, empty
    // controller rather than null.
    for (const char* path : {"anim/none", "anim/broken"}) {
        Logged().clear();
        auto controller = AnimatorController::LoadAsset(path);
        ASSERT_TRUE(controller);
        EXPECT_TRUE(controller->States().empty());
        EXPECT_TRUE(LoggedContaining(path));
    }
    auto* a = GameObject::Create("x")->AddComponent<Animator>();
    a->controller = AnimatorController::LoadAsset("anim/none");
    a->Play("buttonNextAnimation");
    EXPECT_TRUE(LoggedContaining("no state \"buttonNextAnimation\""));
    // A failed Play leaves no current state, which is reported as an empty name.
    EXPECT_EQ(a->GetCurrentStateName(), "");
    world.RunFor(0.1f);
    EXPECT_FALSE(a->IsPlaying());
}

TEST_F(AnimatorTest, DefaultStateLoopsAndWraps) {
    Animator* a = Make();
    EXPECT_EQ(a->GetCurrentStateName(), "idle");
    world.RunFor(0.25f);
    // idle moves x by 10 per second, so 0.25 s gives 2.5.
    EXPECT_NEAR(X(), 2.5f, 1e-3);
    world.RunFor(1.0f);  // 1.25 s: wrapped to 0.25
    EXPECT_NEAR(X(), 2.5f, 1e-3);
    EXPECT_TRUE(a->IsPlaying());
    // The state's time is not wrapped: it reads 1.25 while the pose is the one at 0.25.
    EXPECT_NEAR(a->GetCurrentStateInfo().time, 1.25f, 1e-3);
}

TEST_F(AnimatorTest, PlaySwitchesStateAndOnceHoldsTheLastKey) {
    Animator* a = Make();
    world.RunFor(0.5f);
    a->Play("buttonNextAnimation");
    EXPECT_EQ(a->GetCurrentStateName(), "buttonNextAnimation");
    world.RunFor(0.25f);
    // Halfway through the 0.5 s clip, scale is halfway from 0 to 2.
    EXPECT_NEAR(root->transform->LocalScale().x, 1.0f, 1e-3);
    EXPECT_NEAR(root->transform->LocalScale().y, 1.0f, 1e-3);  // one value: uniform
    EXPECT_NEAR(X(), 5.0f, 1e-3);                              // idle's pose stays where it was left
    EXPECT_NEAR(renderer->color.b, 0.5f, 1e-3);
    EXPECT_FLOAT_EQ(renderer->color.a, 0.5f);  // step: the 0.25 key holds
    EXPECT_TRUE(a->IsPlaying());
    world.RunFor(1.0f);
    EXPECT_FLOAT_EQ(root->transform->LocalScale().x, 2.0f);
    // The color track ends with alpha 0, but the alpha track comes after it and writes 0.5. In the
    // opposite order the sprite would end up invisible.
    EXPECT_EQ(renderer->color, (Color{0, 0, 1, 0.5f}));  // colour then alpha, in track order
    EXPECT_FALSE(a->IsPlaying());
    EXPECT_EQ(a->GetCurrentStateName(), "buttonNextAnimation");
    // Finished: code may move the object and the animator leaves it there.
    root->transform->SetLocalScale({1, 1, 1});
    world.RunFor(0.1f);
    EXPECT_FLOAT_EQ(root->transform->LocalScale().x, 1.0f);
    // Playing the same state again starts it over.
    a->Play("buttonNextAnimation");
    world.Step();
    // One frame is 1/60 s and scale grows by 4 per second, so a restart gives 4 / 60 = 2 / 30.
    // Without the restart it would still be 1.
    EXPECT_NEAR(root->transform->LocalScale().x, 2.0f / 30.0f, 1e-3);
}

TEST_F(AnimatorTest, UnknownStateLeavesTheCurrentOne) {
    Animator* a = Make();
    world.RunFor(0.25f);
    a->Play("SettingsOn");
    EXPECT_TRUE(LoggedContaining("no state \"SettingsOn\""));
    EXPECT_EQ(a->GetCurrentStateName(), "idle");
    world.RunFor(0.25f);
    // The refused request did not restart idle: 0.25 s before and 0.25 s after add up to 0.5 s, so
    // x is 5.
    EXPECT_NEAR(X(), 5.0f, 1e-3);
}

TEST_F(AnimatorTest, DisabledAnimatorHoldsItsPose) {
    struct Case {
        bool keepState;
        // idle has run 0.5 s when it is disabled. Starting over gives 0.25 s and x = 2.5; carrying
        // on gives 0.75 s and x = 7.5. The 0.3 s spent disabled count in neither case.
        float xAfterReenable;  // after re-enabling and 0.25 s more
    } cases[] = {{false, 2.5f}, {true, 7.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keepState);
        Animator* a = Make();
        a->keepStateOnDisable = c.keepState;
        world.RunFor(0.5f);
        a->SetEnabled(false);
        EXPECT_FALSE(a->IsPlaying());
        world.RunFor(0.3f);
        EXPECT_NEAR(X(), 5.0f, 1e-3);
        a->SetEnabled(true);
        world.RunFor(0.25f);
        EXPECT_NEAR(X(), c.xAfterReenable, 1e-3);
        // The next round builds a new tree, so this one is removed first; otherwise its animator
        // would keep running beside the new one.
        GameObject::Destroy(root);
        world.Step();
    }
}

TEST_F(AnimatorTest, SpeedScalesTime) {
    Animator* a = Make();
    a->speed = 2.0f;
    world.RunFor(0.25f);
    // 0.25 s at double speed is 0.5 s of the clip. Speed 0 afterwards freezes the pose there
    // instead of resetting it.
    EXPECT_NEAR(X(), 5.0f, 1e-3);
    a->speed = 0.0f;
    world.RunFor(0.25f);
    EXPECT_NEAR(X(), 5.0f, 1e-3);
}

TEST_F(AnimatorTest, ActiveKeysToggleAChildByPath) {
    Animator* a = Make();
    a->Play("hide");
    world.RunFor(0.25f);
    // The value flips at the 0.5 key and not gradually: at 0.25 s the object is still active, at
    // 0.75 s it is not.
    EXPECT_TRUE(grand->ActiveSelf());
    EXPECT_TRUE(LoggedContaining("no child \"missing/one\""));
    world.RunFor(0.5f);
    EXPECT_FALSE(grand->ActiveSelf());
    EXPECT_TRUE(child->ActiveSelf());
    EXPECT_EQ(CountLogged("missing/one"), 1);  // once per state start, not per frame
    // Playing again shows it again from the first key.
    a->Play("hide");
    world.Step();
    // The path has to resolve even though the object is inactive at this moment, or the animation
    // could never show it again.
    EXPECT_TRUE(grand->ActiveSelf());
}

TEST_F(AnimatorTest, StateAskedForWhileHiddenStartsWhenShown) {
    // The Next button asks for its animation while it is still hidden.
    Animator* a = Make(false);
    a->Play("buttonNextAnimation");
    world.RunFor(0.2f);
    EXPECT_FALSE(a->IsPlaying());
    // Nothing is applied while hidden, not even the first key, which would set the scale to 0.
    EXPECT_FLOAT_EQ(root->transform->LocalScale().x, 1.0f);
    root->SetActive(true);
    EXPECT_EQ(a->GetCurrentStateName(), "buttonNextAnimation");
    world.RunFor(0.25f);
    // Time counts from when the object is shown: 0.25 s gives a scale of 1. Had the 0.2 s spent
    // hidden counted too, it would be 1.8.
    EXPECT_NEAR(root->transform->LocalScale().x, 1.0f, 1e-3);
    // Hidden and shown again without a request: back to the default state.
    root->SetActive(false);
    root->SetActive(true);
    EXPECT_EQ(a->GetCurrentStateName(), "idle");
}

TEST_F(AnimatorTest, SpriteKeysStepThroughSprites) {
    // The stated length keeps the second sprite up until 1 s. Taken from the last key it would be
    // 0.5, and the check at 0.75 s would fall beyond the end of the clip.
    Write("anim/blink", R"({"length": 1, "tracks": [{"path": "child", "property": "sprite",
        "keys": [[0, "art/eyes_open"], [0.5, "art/eyes_shut"]]}]})");
    Make();
    auto controller = std::make_shared<AnimatorController>();
    controller->AddState({"blink", AnimationClip::LoadAsset("anim/blink"), true});
    auto* a = root->GetComponent<Animator>();
    // Replaces the controller while idle is playing; the Play that follows must find blink in the
    // new one.
    a->controller = controller;
    a->Play("blink");
    world.RunFor(0.25f);
    ASSERT_TRUE(renderer->sprite);
    // No picture files are written to the content folder, so the sprite is recognised by its name
    // alone.
    EXPECT_EQ(renderer->sprite->name, "art/eyes_open");
    world.RunFor(0.5f);
    EXPECT_EQ(renderer->sprite->name, "art/eyes_shut");
}

TEST_F(AnimatorTest, KeysSampleBetweenAndBeyondTheirEnds) {
    KeyframeTrack track;
    std::string error;
    // The keys are given out of order on purpose; the samples below come out right only if they
    // are taken in order of time.
    ASSERT_TRUE(track.Parse(nlohmann::json::parse("[[1, 10], [0, 0], [2, 30]]"), 1, 1, false, error)) << error;
    struct Case {
        Interpolation interp;
        // Times before the first or after the last key hold that key's value. Linear at 1.5 lies
        // midway between 10 and 30, giving 20. Step keeps the earlier value until the next key's
        // exact time, so 0.99 gives 0 and 1.0 gives 10.
        float time, expected;
    } cases[] = {
        {Interpolation::Linear, -1.0f, 0.0f}, {Interpolation::Linear, 0.5f, 5.0f},
        {Interpolation::Linear, 1.0f, 10.0f}, {Interpolation::Linear, 1.5f, 20.0f},
        {Interpolation::Linear, 9.0f, 30.0f}, {Interpolation::Step, 0.99f, 0.0f},
        {Interpolation::Step, 1.0f, 10.0f},   {Interpolation::Step, 1.99f, 10.0f},
    };
    for (const Case& c : cases) {
        track.interpolation = c.interp;
        // No case expects -1, so a Sample that wrote nothing would be noticed.
        float v = -1;
        track.Sample(c.time, &v);
        EXPECT_FLOAT_EQ(v, c.expected) << "t=" << c.time;
    }
    // Mixed value counts and wrong arity are refused with a reason.
    for (const char* bad : {"[[0, 1], [1, 1, 2]]", "[[0]]", "[[\"a\", 1]]", "{}"}) {
        KeyframeTrack t;
        EXPECT_FALSE(t.Parse(nlohmann::json::parse(bad), 1, 2, false, error)) << bad;
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(AnimatorTest, AnimatorWithoutTheModuleIsLeftAlone) {
    // Worlds without the module (tools, some tests) must not crash or move anything.
    World other;
    auto* go = GameObject::Create("plain");
    auto* a = go->AddComponent<Animator>();
    a->controller = AnimatorController::LoadAsset("anim/button");
    a->Play("idle");
    other.RunFor(0.5f);
    // With the module, idle would have moved x to 5 by now; 0 shows that no key was applied.
    EXPECT_FLOAT_EQ(go->transform->LocalPosition().x, 0.0f);
}

}  // namespace
