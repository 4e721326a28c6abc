/*
 * Tests skeletal animation from JSON text to posed bones. The fixture writes a small character and
 * an animator controller as assets, then the tests advance the world and read bone transforms,
 * tints and draw settings. SkeletonAnimation plays tracks through its own AnimationState, while
 * SkeletonAnimator follows the state of an Animator on the same object. Both put their bones under
 * a child named "Skeleton", so one path helper serves both. Expected numbers combine a keyed value
 * with the setup pose at a known time, so editing the JSON or a run time changes them.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/anim/Animator.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/anim/SkeletonAnimator.h"
#include "engine/core/GameObject.h"
#include "engine/render/SpriteRenderer.h"
#include "tests/engine/anim/AnimTestSupport.h"

using namespace Engine;
using AnimTest::AnimFixture;
using AnimTest::Logged;

namespace {

// hip (no picture) > torso > head, torso > arm. "1" nods the head; "Winanimation"
// lifts the hip, stretches the torso and tints the arm in 0.5 s.
const char* BOY = R"({
  "bones": [
    {"name": "hip", "y": 1},
    {"name": "torso", "parent": "hip", "y": 2, "attachment": "art/boy/torso", "order": 1},
    {"name": "head", "parent": "torso", "y": 1, "rotation": 10, "attachment": "art/boy/head", "order": 2},
    {"name": "arm", "parent": "torso", "x": 1, "attachment": "art/boy/arm"},
    {"name": "tail", "parent": "nobody"}
  ],
  "animations": {
    "1": {"bones": {"head": {"rotate": [[0, 0], [1, 20]]}}},
    "Winanimation": {"bones": {
        "hip": {"translate": [[0, 0, 0], [0.5, 0, 2]]},
        "torso": {"scale": [[0, 1, 1], [0.5, 2, 1]]},
        "arm": {"color": [[0, 1, 1, 1, 1], [0.5, 1, 0, 0, 1]],
                "alpha": {"interp": "step", "keys": [[0, 1], [0.25, 0.5]]}}}},
    "WinAnimation": {"duration": 2},
    "broken": {"bones": {"nobody": {"rotate": [[0, 1]]}, "head": {"twist": [[0, 1]]}}}
  }})";

// States named after the skeleton's animations; they carry no clip of their own.
const char* BOY_ANIMATOR = R"({
  "defaultState": "1",
  "states": [
    {"name": "1", "loop": true, "length": 1},
    {"name": "Winanimation", "length": 0.5},
    {"name": "Dance", "loop": true}
  ]})";

class SkeletonTest : public AnimFixture {
protected:
    // The base set-up comes first, and both assets are written before LoadAsset reads the
    // character back.
    void SetUp() override {
        AnimFixture::SetUp();
        Write("anim/boy", BOY);
        Write("anim/boyAnimator", BOY_ANIMATOR);
        data = SkeletonData::LoadAsset("anim/boy");
    }
    // The path starts below the "Skeleton" child, as in "hip/torso/head". A path that does not
    // resolve gives null, which callers must check unless the bone is known to exist.
    GameObject* Bone(GameObject* owner, const std::string& path) const {
        Transform* t = owner->transform->Find(std::string("Skeleton/") + path);
        return t ? t->gameObject : nullptr;
    }
    // Initialize runs after the data is assigned, so the bones exist on return and a test can look
    // them up without stepping the world first.
    SkeletonAnimation* MakeSelfDriven(const char* name = "Character") {
        auto* go = GameObject::Create(name);
        auto* s = go->AddComponent<SkeletonAnimation>();
        s->skeletonDataAsset = data;
        s->Initialize();
        return s;
    }
    // Counts direct children by name and leaves out those already marked destroyed, so a set of
    // bones on its way out is not taken for a duplicate.
    static int SkeletonRoots(const GameObject* owner) {
        int n = 0;
        for (Transform* c : owner->transform->Children())
            if (c->gameObject->name == "Skeleton" && !c->gameObject->IsDestroyed()) ++n;
        return n;
    }

    std::shared_ptr<SkeletonData> data;
};

TEST_F(SkeletonTest, DataLoadsBonesAndAnimationsAndSkipsBadParts) {
    // "tail" counts too: a bone with an unknown parent is kept, not dropped.
    ASSERT_EQ(data->Bones().size(), 5u);
    // The path has the same form that Bone() looks up, starting at the top bone and without the
    // "Skeleton" root.
    EXPECT_EQ(data->BonePath(data->FindBoneIndex("head")), "hip/torso/head");
    EXPECT_EQ(data->Bones()[4].parent, -1);  // unknown parent: a top bone, logged
    EXPECT_TRUE(LoggedContaining("\"nobody\""));
    EXPECT_EQ(data->Bones()[3].order, 3);  // no "order": its place in the list
    for (const char* name : {"1", "Winanimation", "WinAnimation"})
        EXPECT_NE(data->FindAnimation(name), nullptr) << name;
    // Names must match exactly, including case: "Winanimation" and "WinAnimation" are two
    // animations, and this third spelling finds neither.
    EXPECT_EQ(data->FindAnimation("WinAanimation"), nullptr);
    // This animation has no keys, so its length comes from the explicit "duration". The next one
    // gives no duration and takes 0.5 s from its last key.
    EXPECT_FLOAT_EQ(data->FindAnimation("WinAnimation")->Duration(), 2.0f);
    EXPECT_FLOAT_EQ(data->FindAnimation("Winanimation")->Duration(), 0.5f);
    // One entry names an unknown bone and the other an unknown channel. Both are skipped, yet the
    // animation itself still exists under its name.
    EXPECT_TRUE(data->FindAnimation("broken")->Timelines().empty());
    EXPECT_TRUE(LoggedContaining("unknown channel"));
    // Loading the same path again gives the same object, not an equal one.
    EXPECT_EQ(SkeletonData::LoadAsset("anim/boy").get(), data.get());

    // Earlier lines are dropped so that the message checked below must come from the missing
    // asset.
    Logged().clear();
    auto missing = SkeletonData::LoadAsset("anim/nobody");
    // A missing asset gives empty data instead of null, so callers can query it without a null
    // check.
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->Bones().empty());
    EXPECT_EQ(missing->FindAnimation("1"), nullptr);
    EXPECT_TRUE(LoggedContaining("anim/nobody"));
}

TEST_F(SkeletonTest, AttachmentPathsListTheBonesPicturesOnceWithoutLoadingThem) {
    // What a level's characters draw, so the pictures can be decoded ahead.
    EXPECT_EQ(SkeletonData::AttachmentPaths("anim/boy"),
              (std::vector<std::string>{"art/boy/torso", "art/boy/head", "art/boy/arm"}));
    // "art/x" is used by two bones and listed once. A number as attachment, an entry that is not
    // an object and an empty name are passed over without spoiling the rest.
    Write("anim/twins", R"({"bones": [{"name": "a", "attachment": "art/x"}, {"name": "b", "attachment": "art/x"},
                                      {"name": "c", "attachment": 7}, "junk", {"name": "d", "attachment": ""}]})");
    EXPECT_EQ(SkeletonData::AttachmentPaths("anim/twins"), std::vector<std::string>{"art/x"});
    // Three shapes with nothing to list: "bones" as an object instead of an array, a top level
    // that is an array, and a file that does not exist. Each gives an empty list.
    Write("anim/flat", R"({"bones": {"a": 1}})");
    Write("anim/list", R"([1, 2])");
    for (const char* path : {"anim/nobody", "anim/flat", "anim/list"})
        EXPECT_TRUE(SkeletonData::AttachmentPaths(path).empty()) << path;
}

TEST_F(SkeletonTest, BonesBecomeNestedObjectsWithRenderersAndDrawSettings) {
    SkeletonAnimation* s = MakeSelfDriven();
    // The mask and sorting order are set after the bones were built, so the renderers have to pick
    // them up later, during world.Step() below.
    s->maskInteraction = SpriteMaskInteraction::VisibleInsideMask;
    s->sortingOrder = 10;
    GameObject* owner = s->gameObject;
    ASSERT_NE(Bone(owner, "hip/torso/head"), nullptr);
    ASSERT_NE(Bone(owner, "hip/torso/arm"), nullptr);
    // The hip has no attachment, so it gets a transform but no renderer.
    EXPECT_EQ(Bone(owner, "hip")->GetComponent<SpriteRenderer>(), nullptr);
    auto* head = Bone(owner, "hip/torso/head")->GetComponent<SpriteRenderer>();
    ASSERT_NE(head, nullptr);
    ASSERT_TRUE(head->sprite);
    EXPECT_EQ(head->sprite->name, "art/boy/head");
    EXPECT_FLOAT_EQ(Bone(owner, "hip/torso/head")->transform->LocalRotation(), 10.0f);
    // The owner is at the origin and the local heights add up: hip 1 + torso 2 + head 1 = 4.
    EXPECT_EQ(Bone(owner, "hip/torso/head")->transform->Position(), (Vector3{0, 4, 0}));
    world.Step();
    for (const char* path : {"hip/torso", "hip/torso/head", "hip/torso/arm"}) {
        auto* r = Bone(owner, path)->GetComponent<SpriteRenderer>();
        EXPECT_EQ(r->maskInteraction, SpriteMaskInteraction::VisibleInsideMask) << path;
    }
    // The component's sorting order is the base for its bones: 10 + the head's order 2 = 12.
    EXPECT_EQ(head->sortingOrder, 12);
    // The arm gives no order, so its list index 3 is used: 10 + 3 = 13.
    EXPECT_EQ(Bone(owner, "hip/torso/arm")->GetComponent<SpriteRenderer>()->sortingOrder, 13);
    EXPECT_EQ(SkeletonRoots(owner), 1);
}

TEST_F(SkeletonTest, SetAnimationByNameAndAMissingNameGivesNull) {
    SkeletonAnimation* s = MakeSelfDriven();
    TrackEntry* idle = s->AnimationState().SetAnimation(0, "1", true);
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->AnimationName(), "1");
    EXPECT_EQ(s->AnimationState().GetCurrent(0), idle);
    // A failed request must leave the track alone. The entry from before is still current below,
    // which is why callers can ignore a null result without stopping the character.
    EXPECT_EQ(s->AnimationState().SetAnimation(0, "WinAanimation", true), nullptr);
    EXPECT_TRUE(LoggedContaining("\"WinAanimation\" not found"));
    EXPECT_EQ(s->AnimationState().GetCurrent(0), idle);  // the track plays on
    EXPECT_EQ(s->AnimationState().AddAnimation(0, "nope", false, 0), nullptr);
    // Track indices run from 0 to MAX_TRACKS - 1. The values just outside both ends give null, and
    // so does asking for a track that was never used.
    EXPECT_EQ(s->AnimationState().SetAnimation(-1, "1", true), nullptr);
    EXPECT_EQ(s->AnimationState().SetAnimation(AnimationState::MAX_TRACKS, "1", true), nullptr);
    EXPECT_EQ(s->AnimationState().GetCurrent(5), nullptr);
}

TEST_F(SkeletonTest, LoopRepeatsAndOnceCompletesAndHoldsItsLastPose) {
    // Animation "1" lasts 1 s and turns the head by 0 to 20 degrees on top of the setup 10. At
    // 2.25 s the loop has finished two passes and is 0.25 s into the third: 10 + 5 = 15. The
    // single run finished once and holds its last key: 10 + 20 = 30.
    struct Case {
        bool loop;
        int completions;
        float headRotation;  // after 2.25 s
    } cases[] = {{true, 2, 15.0f}, {false, 1, 30.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loop);
        SkeletonAnimation* s = MakeSelfDriven();
        int entryCompletes = 0, stateCompletes = 0;
        TrackEntry* e = s->AnimationState().SetAnimation(0, "1", c.loop);
        // The entry and the state each have their own completion callback, and both must fire for
        // the same completion.
        e->onComplete = [&](TrackEntry&) { ++entryCompletes; };
        s->AnimationState().onComplete = [&](TrackEntry& done) {
            EXPECT_EQ(&done, e);
            ++stateCompletes;
        };
        world.RunFor(0.9f);
        EXPECT_FALSE(e->IsComplete());
        // Brings the total to 2.25 s, past the ends at 1 s and 2 s.
        world.RunFor(1.35f);
        EXPECT_EQ(entryCompletes, c.completions);
        EXPECT_EQ(stateCompletes, c.completions);
        // For a looping entry this means that at least one pass is done, not that playback has
        // stopped.
        EXPECT_TRUE(e->IsComplete());
        EXPECT_EQ(s->AnimationState().GetCurrent(0), e);  // a finished once-entry stays current
        EXPECT_NEAR(Bone(s->gameObject, "hip/torso/head")->transform->LocalRotation(), c.headRotation, 1e-2);
        // The callbacks hold references to counters local to this pass of the loop, so the
        // skeleton has to be gone before the next case runs the world.
        GameObject::Destroy(s->gameObject);
        world.Step();
    }
}

TEST_F(SkeletonTest, BoneTransformsAndTintAtKnownTimes) {
    SkeletonAnimation* s = MakeSelfDriven();
    GameObject* owner = s->gameObject;
    owner->transform->SetPosition({10, 0, 0});
    s->AnimationState().SetAnimation(0, "Winanimation", false);
    // Half of the 0.5 s animation, so linear keys are at their midpoint: the hip is raised by 1
    // over its setup height 1, and the torso's x scale is 1.5.
    world.RunFor(0.25f);
    GameObject* hip = Bone(owner, "hip");
    GameObject* torso = Bone(owner, "hip/torso");
    GameObject* head = Bone(owner, "hip/torso/head");
    auto* arm = Bone(owner, "hip/torso/arm")->GetComponent<SpriteRenderer>();
    // Translation adds to the setup pose, scale multiplies it.
    EXPECT_NEAR(hip->transform->LocalPosition().y, 2.0f, 1e-3);
    EXPECT_NEAR(torso->transform->LocalScale().x, 1.5f, 1e-3);
    EXPECT_NEAR(torso->transform->LocalScale().y, 1.0f, 1e-3);
    EXPECT_FLOAT_EQ(head->transform->LocalRotation(), 10.0f);  // not keyed: setup pose
    // The bones above the head have x = 0, so the torso's stretch does not move it sideways and
    // the owner's x remains.
    EXPECT_NEAR(head->transform->Position().x, 10.0f, 1e-3);
    // Hip 2 + torso 2 + head 1 = 5; the torso's y scale is still 1.
    EXPECT_NEAR(head->transform->Position().y, 5.0f, 1e-3);
    EXPECT_NEAR(arm->color.g, 0.5f, 1e-3);
    // The step key at 0.25 s has just been reached, so alpha already has that key's value.
    EXPECT_FLOAT_EQ(arm->color.a, 0.5f);
    // Runs well past the end. The last keys hold: the hip stays at 1 + 2 = 3 and the arm keeps its
    // final tint.
    world.RunFor(1.0f);
    EXPECT_NEAR(hip->transform->LocalPosition().y, 3.0f, 1e-4);
    EXPECT_EQ(arm->color, (Color{1, 0, 0, 0.5f}));
    // Another animation starts from the setup pose: the hip drops back.
    s->AnimationState().SetAnimation(0, "1", true);
    world.RunFor(0.5f);
    EXPECT_NEAR(hip->transform->LocalPosition().y, 1.0f, 1e-4);
    // "1" does not key the arm, so both tint and alpha must return to the setup colour instead of
    // keeping what the last animation left.
    EXPECT_EQ(arm->color, Color::White());
    EXPECT_NEAR(head->transform->LocalRotation(), 20.0f, 1e-2);
}

TEST_F(SkeletonTest, QueuedAnimationsFollowWithTheirDelays) {
    SkeletonAnimation* s = MakeSelfDriven();
    AnimationState& state = s->AnimationState();
    std::vector<std::string> events;
    // The callbacks are attached before the first SetAnimation so that its start event is recorded
    // as well.
    state.onStart = [&](TrackEntry& e) { events.push_back("start " + e.AnimationName()); };
    state.onEnd = [&](TrackEntry& e) { events.push_back("end " + e.AnimationName()); };
    state.onComplete = [&](TrackEntry& e) { events.push_back("complete " + e.AnimationName()); };
    state.SetAnimation(0, "Winanimation", false);
    TrackEntry* idle = state.AddAnimation(0, "1", true, 0);
    ASSERT_NE(idle, nullptr);
    // A delay of 0 after another entry is replaced by that entry's length, here 0.5 s, so the two
    // play back to back.
    EXPECT_FLOAT_EQ(idle->Delay(), 0.5f);  // after one run of the entry before it
    world.RunFor(0.4f);
    EXPECT_EQ(state.GetCurrent(0)->AnimationName(), "Winanimation");
    world.RunFor(0.2f);
    EXPECT_EQ(state.GetCurrent(0), idle);
    // The run so far is 0.6 s and the switch was due at 0.5 s. The overshoot of 0.1 s is carried
    // into the new entry rather than lost.
    EXPECT_NEAR(idle->TrackTime(), 0.1f, 1e-3);
    // The order is part of the contract: an entry completes, then ends, and only then does the
    // next one start.
    EXPECT_EQ(events,
              (std::vector<std::string>{"start Winanimation", "complete Winanimation", "end Winanimation", "start 1"}));
    // On an empty track a positive delay waits before the entry starts.
    TrackEntry* later = state.AddAnimation(1, "Winanimation", false, 0.3f);
    world.RunFor(0.2f);
    // The waiting entry is already current although 0.1 s of its delay is left. Its time stands at
    // 0 and it does not move the hip yet.
    EXPECT_EQ(state.GetCurrent(1), later);
    EXPECT_FLOAT_EQ(later->TrackTime(), 0.0f);
    EXPECT_NEAR(Bone(s->gameObject, "hip")->transform->LocalPosition().y, 1.0f, 1e-4);
    world.RunFor(0.35f);
    // 0.2 + 0.35 s have passed since it was queued; less the 0.3 s delay that leaves 0.25 s.
    EXPECT_NEAR(later->TrackTime(), 0.25f, 1e-3);
    // Track 1 moves the hip while track 0 goes on with the head. Half of the lift of 2 over the
    // setup height 1 gives 2.
    EXPECT_NEAR(Bone(s->gameObject, "hip")->transform->LocalPosition().y, 2.0f, 1e-3);
    // SetAnimation drops what was queued.
    state.SetAnimation(0, "Winanimation", false);
    state.AddAnimation(0, "WinAnimation", false, 0);
    state.SetAnimation(0, "1", true);
    // Long enough to show a queued entry that survived, since it would have taken over after 0.5
    // s.
    world.RunFor(1.0f);
    EXPECT_EQ(state.GetCurrent(0)->AnimationName(), "1");
}

TEST_F(SkeletonTest, CompletionCallbackMayReplaceItsOwnTrack) {
    SkeletonAnimation* s = MakeSelfDriven();
    TrackEntry* win = s->AnimationState().SetAnimation(0, "Winanimation", false);
    bool ended = false;
    // Runs nested: the completion callback below calls SetAnimation, which ends this entry while
    // its own completion is still being handled. The entry must therefore outlive both callbacks.
    win->onEnd = [&](TrackEntry& e) {
        ended = true;
        EXPECT_EQ(e.AnimationName(), "Winanimation");  // still readable while it ends
    };
    win->onComplete = [s](TrackEntry&) { s->AnimationState().SetAnimation(0, "1", true); };
    // The animation completes at 0.5 s, so the replacement happens inside this run.
    world.RunFor(0.6f);
    EXPECT_TRUE(ended);
    ASSERT_NE(s->AnimationState().GetCurrent(0), nullptr);
    EXPECT_EQ(s->AnimationState().GetCurrent(0)->AnimationName(), "1");
}

TEST_F(SkeletonTest, AnimatorDrivenSkeletonFollowsTheState) {
    auto* go = GameObject::Create("Character");
    auto* animator = go->AddComponent<Animator>();
    animator->controller = AnimatorController::LoadAsset("anim/boyAnimator");
    auto* skeleton = go->AddComponent<SkeletonAnimator>();
    skeleton->skeletonDataAsset = data;
    GameObject* head = nullptr;
    world.RunFor(0.25f);  // the controller came after enabling: its default state starts now
    // Looked up after the run because nothing here calls Initialize; the component builds its
    // bones by itself.
    head = Bone(go, "hip/torso/head");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(animator->GetCurrentStateName(), "1");
    // About 10 + 20 * 0.25 = 15. One 1/60 s step turns the head by a third of a degree, so the
    // tolerance allows for the state starting a step early or late.
    EXPECT_NEAR(head->transform->LocalRotation(), 15.0f, 0.5f);
    world.RunFor(1.0f);  // looping state: wrapped
    // The state's time keeps counting past the loop's end, so one full turn of 20 is taken off. At
    // 1.25 s this is 10 + 25 - 20 = 15. The formula holds while the time is between 1 and 2 s.
    EXPECT_NEAR(head->transform->LocalRotation(), 10.0f + 20.0f * animator->GetCurrentStateInfo().time - 20.0f, 0.01f);

    animator->Play("Winanimation");
    world.RunFor(0.25f);
    EXPECT_EQ(skeleton->CurrentAnimation(), data->FindAnimation("Winanimation"));
    // "Winanimation" has no head keys, so the rotation left by "1" must be gone.
    EXPECT_FLOAT_EQ(head->transform->LocalRotation(), 10.0f);
    EXPECT_NEAR(Bone(go, "hip")->transform->LocalPosition().y, 2.0f, 1e-3);
    world.RunFor(1.0f);
    // This state does not loop, so the skeleton holds the final lift: 1 + 2 = 3.
    EXPECT_NEAR(Bone(go, "hip")->transform->LocalPosition().y, 3.0f, 1e-4);

    // A disabled animator holds the state, so the skeleton holds its pose.
    animator->Play("1");
    world.RunFor(0.5f);
    const float held = head->transform->LocalRotation();
    animator->SetEnabled(false);
    world.RunFor(0.3f);
    EXPECT_FLOAT_EQ(head->transform->LocalRotation(), held);

    // A state with no animation of its name shows the setup pose and says so once.
    animator->SetEnabled(true);
    // The controller knows this state but the skeleton has no animation of that name. The count
    // below covers many steps spent in the state, so the message must not repeat on each one.
    animator->Play("Dance");
    world.RunFor(0.5f);
    EXPECT_FLOAT_EQ(head->transform->LocalRotation(), 10.0f);
    EXPECT_EQ(CountLogged("no animation \"Dance\""), 1);
}

TEST_F(SkeletonTest, DataGivenAfterTheComponentIsAddedIsPickedUp) {
    // The level's character copy: the component comes first, its data and mask after.
    auto* go = GameObject::Create("spineNew");
    auto* s = go->AddComponent<SkeletonAnimation>();
    // Without data there is no skeleton, and a request to play gives null instead of failing.
    EXPECT_EQ(s->Skeleton(), nullptr);
    EXPECT_EQ(s->AnimationState().SetAnimation(0, "1", true), nullptr);
    s->skeletonDataAsset = data;
    s->maskInteraction = SpriteMaskInteraction::VisibleInsideMask;
    // No Initialize and no world step lie between assigning the data and this call, so the call
    // itself has to notice the data and build the skeleton.
    TrackEntry* e = s->AnimationState().SetAnimation(0, "1", true);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(s->Skeleton(), nullptr);
    EXPECT_NE(s->Skeleton()->FindBone("head"), nullptr);
    world.RunFor(0.5f);
    EXPECT_NEAR(Bone(go, "hip/torso/head")->transform->LocalRotation(), 20.0f, 1e-2);
    EXPECT_EQ(Bone(go, "hip/torso")->GetComponent<SpriteRenderer>()->maskInteraction,
              SpriteMaskInteraction::VisibleInsideMask);
}

TEST_F(SkeletonTest, CopyOfACharacterKeepsOneSetOfBones) {
    // Copy the authored character, strip its animator-driven parts, let it play by itself.
    auto* authored = GameObject::Create("Boy");
    auto* animator = authored->AddComponent<Animator>();
    animator->controller = AnimatorController::LoadAsset("anim/boyAnimator");
    auto* driven = authored->AddComponent<SkeletonAnimator>();
    driven->skeletonDataAsset = data;
    driven->maskInteraction = SpriteMaskInteraction::VisibleOutsideMask;
    // Lets the authored character build its bones first, so that the copy below is made with bones
    // already in it.
    world.RunFor(0.1f);

    GameObject* copy = GameObject::Instantiate(authored, {3, 0, 0}, 0);
    ASSERT_NE(copy, nullptr);
    // Checked before any step: the copied component must not add a second root beside the copied
    // one.
    EXPECT_EQ(SkeletonRoots(copy), 1);
    auto* copiedDriven = copy->GetComponent<SkeletonAnimator>();
    ASSERT_NE(copiedDriven, nullptr);
    // Data and mask are read out here because the component that holds them is destroyed a few
    // lines down.
    auto spineData = copiedDriven->skeletonDataAsset;
    auto spineMask = copiedDriven->maskInteraction;
    EXPECT_EQ(spineData, data);
    EXPECT_EQ(spineMask, SpriteMaskInteraction::VisibleOutsideMask);
    GameObject* headBefore = Bone(copy, "hip/torso/head");
    GameObject::Destroy(copiedDriven);
    GameObject::Destroy(copy->GetComponent<Animator>());
    // Gives the world time to carry out both destructions before the replacement component is
    // added.
    world.RunFor(0.02f);

    auto* own = copy->AddComponent<SkeletonAnimation>();
    own->skeletonDataAsset = spineData;
    own->maskInteraction = spineMask;
    authored->SetActive(false);
    world.Step();
    ASSERT_NE(own->AnimationState().SetAnimation(0, "1", true), nullptr);
    world.RunFor(0.5f);
    EXPECT_EQ(SkeletonRoots(copy), 1);
    EXPECT_EQ(Bone(copy, "hip/torso/head"), headBefore);  // the copied bones were taken over
    EXPECT_NEAR(headBefore->transform->LocalRotation(), 20.0f, 1e-2);
    EXPECT_EQ(headBefore->GetComponent<SpriteRenderer>()->maskInteraction, SpriteMaskInteraction::VisibleOutsideMask);
    // Torso, head and arm have pictures. A second set of bones, even under another root name,
    // would raise this count.
    EXPECT_EQ(copy->GetComponentsInChildren<SpriteRenderer>().size(), 3u);
}

TEST_F(SkeletonTest, OtherDataReplacesTheBones) {
    SkeletonAnimation* s = MakeSelfDriven();
    // A weak reference can be asked whether its object is gone; a plain pointer would be left
    // dangling by the swap.
    WeakRef<GameObject> oldHead = Bone(s->gameObject, "hip/torso/head");
    auto small = SkeletonData::FromJson(
        nlohmann::json::parse(R"({"bones": [{"name": "ball", "attachment": "art/ball"}]})"), "ball");
    s->skeletonDataAsset = small;
    // Assigning the data changes nothing by itself in this test's terms; the step is where the old
    // bones must go and the new ones appear, with no call to Initialize.
    world.Step();
    EXPECT_FALSE(oldHead);
    EXPECT_NE(Bone(s->gameObject, "ball"), nullptr);
    EXPECT_EQ(SkeletonRoots(s->gameObject), 1);
}

TEST_F(SkeletonTest, DisabledSkeletonHoldsItsPose) {
    SkeletonAnimation* s = MakeSelfDriven();
    s->AnimationState().SetAnimation(0, "1", true);
    world.RunFor(0.25f);
    GameObject* head = Bone(s->gameObject, "hip/torso/head");
    const float held = head->transform->LocalRotation();
    s->SetEnabled(false);
    world.RunFor(0.5f);
    EXPECT_FLOAT_EQ(head->transform->LocalRotation(), held);
    s->SetEnabled(true);
    // 0.25 s before the pause and 0.25 s after make 0.5 s: 10 + 10 = 20. If the 0.5 s pause had
    // counted, the loop would be at its wrap point of 1 s instead.
    world.RunFor(0.25f);
    EXPECT_NEAR(head->transform->LocalRotation(), 20.0f, 1e-2);  // time went on from where it stopped
}

}  // namespace
