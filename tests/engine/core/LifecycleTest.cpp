/*
 * Checks the order in which components receive their callbacks, and how creating, hiding,
 * destroying and reparenting objects affects it. A recording component appends "name.Callback" to
 * one shared list, and the tests compare that list with the exact expected sequence. Objects come
 * from GameObject::Create or from a compiled template, and world.Step() advances one frame.
 * Several tests clear the list midway so that the next comparison covers only what follows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/data/Template.h"
#include "engine/data/TypeRegistry.h"

using namespace Engine;

namespace {

// Shared by all recorders, and it outlives the worlds; SetUp clears it so that no test sees the
// calls of the one before.
std::vector<std::string> calls;

class Recorder : public Component {
public:
    std::string label;
    void Awake() override { calls.push_back(Name() + ".Awake"); }
    void OnEnable() override { calls.push_back(Name() + ".OnEnable"); }
    void Start() override { calls.push_back(Name() + ".Start"); }
    void Update() override { calls.push_back(Name() + ".Update"); }
    void OnDisable() override { calls.push_back(Name() + ".OnDisable"); }
    void OnDestroy() override { calls.push_back(Name() + ".OnDestroy"); }
    // The label wins when a template sets it; otherwise the object's name is used, including the
    // "(Clone)" that instantiating adds to a root.
    std::string Name() const { return label.empty() ? gameObject->name : label; }
};

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        // Templates name components by text, so the type and its field must be registered before a
        // template that uses them is compiled.
        TypeRegistry::Register<Recorder>("Recorder").Field("label", &Recorder::label);
    }
    World world;
};

std::shared_ptr<Template> Compile(const char* text) {
    std::string error;
    auto t = Template::Compile("test.json", nlohmann::json::parse(text), false, error);
    EXPECT_TRUE(t) << error;
    return t;
}

}  // namespace

// Awake and OnEnable run inside AddComponent, while Start waits for the first frame and runs once,
// just before the first Update. Destroy only marks the object: it still gets that frame's Update
// before OnDisable and OnDestroy.
TEST_F(LifecycleTest, CallbacksRunInEngineOrderOnce) {
    GameObject* go = GameObject::Create("a");
    go->AddComponent<Recorder>();
    EXPECT_EQ(calls, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    world.Step();
    world.Step();
    EXPECT_EQ(calls, (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.Update"}));
    calls.clear();
    GameObject::Destroy(go);
    EXPECT_TRUE(calls.empty()) << "destroy is deferred to the end of the frame";
    world.Step();
    EXPECT_EQ(calls, (std::vector<std::string>{"a.Update", "a.OnDisable", "a.OnDestroy"}));
}

// Setup goes depth first, and each object finishes Awake and OnEnable before its children begin,
// so g1 comes before c2. Start and Update are separate passes over all objects in that same order.
TEST_F(LifecycleTest, TemplateSetsUpParentBeforeChildren) {
    auto t = Compile(R"({"objects":[{"name":"root","components":[{"type":"Recorder"}],
        "children":[{"name":"c1","components":[{"type":"Recorder"}],
                     "children":[{"name":"g1","components":[{"type":"Recorder"}]}]},
                    {"name":"c2","components":[{"type":"Recorder"}]}]}]})");
    t->Instantiate();
    world.Step();
    EXPECT_EQ(calls, (std::vector<std::string>{"root(Clone).Awake", "root(Clone).OnEnable", "c1.Awake", "c1.OnEnable",
                                               "g1.Awake", "g1.OnEnable", "c2.Awake", "c2.OnEnable",
                                               "root(Clone).Start", "c1.Start", "g1.Start", "c2.Start",
                                               "root(Clone).Update", "c1.Update", "g1.Update", "c2.Update"}));
}

namespace {
// Creates a second object from its Update, like a Next button creating the next level.
class Spawner : public Component {
public:
    GameObject* made = nullptr;
    void Update() override {
        // Without this check every frame would create another object.
        if (made) return;
        made = GameObject::Create("spawned");
        made->AddComponent<Recorder>();
    }
};
}  // namespace

TEST_F(LifecycleTest, ObjectCreatedDuringFrameStartsBeforeNextInput) {
    auto* spawner = GameObject::Create("s")->AddComponent<Spawner>();
    world.Step();  // the spawner starts, then its Update creates the object
    ASSERT_NE(spawner->made, nullptr);
    // Set up within the same frame, but no Update until the next one.
    EXPECT_EQ(calls, (std::vector<std::string>{"spawned.Awake", "spawned.OnEnable", "spawned.Start"}));
}

namespace {
// Destroys other objects and then its own from inside Update, while the world is still going
// through its objects.
class SelfDestroyer : public Component {
public:
    std::vector<GameObject*> victims;
    void Update() override {
        for (GameObject* v : victims) GameObject::Destroy(v);
        GameObject::Destroy(gameObject);
    }
};
}  // namespace

// The killer is created between a and b, so its victims lie on both sides of it in creation order.
// Seeing "b.Update" proves that b was still visited after being marked.
TEST_F(LifecycleTest, DestroyDuringIterationIsSafe) {
    auto* a = GameObject::Create("a");
    a->AddComponent<Recorder>();
    auto* killer = GameObject::Create("k")->AddComponent<SelfDestroyer>();
    auto* b = GameObject::Create("b");
    b->AddComponent<Recorder>();
    killer->victims = {a, b};
    world.Step();
    // Objects destroyed in this frame still get this frame's Update, then go.
    EXPECT_EQ(world.Objects().size(), 0u);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "b.Update"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "b.OnDestroy"), calls.end());
}

// Hiding the parent changes the child's effective state but not its own flag. Showing it again
// brings OnEnable and Update, with no second Awake or Start.
TEST_F(LifecycleTest, HidingStopsCallbacksAndHidesChildren) {
    GameObject* parent = GameObject::Create("p");
    GameObject* child = GameObject::Create("c", parent->transform);
    child->AddComponent<Recorder>();
    world.Step();
    calls.clear();
    parent->SetActive(false);
    EXPECT_FALSE(child->ActiveInHierarchy());
    EXPECT_TRUE(child->ActiveSelf());
    world.Step();
    EXPECT_EQ(calls, (std::vector<std::string>{"c.OnDisable"}));
    calls.clear();
    parent->SetActive(true);
    world.Step();
    EXPECT_EQ(calls, (std::vector<std::string>{"c.OnEnable", "c.Update"}));
}

// An object that starts hidden does not even get Awake; the whole setup runs once it is shown. The
// "x" in the calls shows that the label from the template was applied.
TEST_F(LifecycleTest, CreatedHiddenAwakesWhenFirstShown) {
    auto t = Compile(R"({"objects":[{"name":"r","active":false,"components":[{"type":"Recorder","label":"x"}]}]})");
    GameObject* go = t->Instantiate();
    world.Step();
    EXPECT_TRUE(calls.empty());
    go->SetActive(true);
    world.Step();
    EXPECT_EQ(calls, (std::vector<std::string>{"x.Awake", "x.OnEnable", "x.Start", "x.Update"}));
}

// b must stay at (5, 1) under a moved, turned and scaled parent. Its offset from a is (3, -2);
// undoing a counter-clockwise quarter turn gives (-2, -3), and undoing the scale of 2 gives a
// local position of (-1, -1.5). The tolerance absorbs the rounding of the rotation.
TEST(TransformTest, ReparentingKeepsWorldPosition) {
    World world;
    GameObject* a = GameObject::Create("a");
    a->transform->SetLocalPosition({2, 3, 0});
    a->transform->SetLocalScale({2, 2, 1});
    a->transform->SetLocalRotation(90);
    GameObject* b = GameObject::Create("b");
    b->transform->SetPosition({5, 1, 0});
    b->transform->SetParent(a->transform);
    const Vector3 p = b->transform->Position();
    EXPECT_NEAR(p.x, 5, 1e-4);
    EXPECT_NEAR(p.y, 1, 1e-4);
    EXPECT_EQ(a->transform->GetChild(0), b->transform);
    EXPECT_EQ(a->transform->Find("b"), b->transform);
    // Only the links between parent and child are checked after detaching, not where b ends up.
    b->transform->SetParent(nullptr, false);
    EXPECT_EQ(b->transform->Parent(), nullptr);
    EXPECT_EQ(a->transform->ChildCount(), 0);
}
