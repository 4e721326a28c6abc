/*
 * Checks that JSON object trees become live objects with typed fields, resolved references and
 * callable methods. A test writes JSON into a temporary content folder, loads it as a template or
 * scene, and inspects the objects made in the fixture's world. The fixture registers a component
 * with one field of each kind under test, then routes log warnings into a shared list, so failures
 * can be matched by message text. Scene loads, delayed calls and coroutines advance only when the
 * world is stepped, so those tests step it before checking.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/data/Resources.h"
#include "engine/data/Template.h"
#include "engine/data/TypeRegistry.h"
#include "engine/log/Debug.h"

using namespace Engine;

namespace {

enum class Mood { Calm, Angry, Happy };

}  // namespace

// The unnamed namespace is closed around this because a specialization must sit in a scope that
// encloses the Engine template. The names carry no numbers, so their order has to follow the
// enumerators: "Happy" is third in both.
template <>
struct Engine::EnumNames<Mood> {
    static constexpr std::string_view values[] = {"Calm", "Angry", "Happy"};
};

namespace {

// Has one member per field kind the reader must handle. The clicks counter is left unregistered,
// so it changes only through Click.
class Linker : public Component {
public:
    int count = 0;
    float speed = 0;
    bool flag = false;
    std::string text;
    Mood mood = Mood::Calm;
    Vector3 where;
    Color tint;
    GameObject* target = nullptr;
    Transform* node = nullptr;
    Linker* peer = nullptr;
    std::vector<GameObject*> list;
    int clicks = 0;
    void Click() { ++clicks; }
};

// Global because the log sink is a plain function with no access to the fixture.
std::vector<std::string> logged;
void Capture(LogLevel level, std::string_view line) {
    if (level >= LogLevel::Warning) logged.emplace_back(line);
}

class TemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The strings are the keys and method names that JSON and Invoke use, so renaming one
        // breaks the test data below. This runs again before each test.
        TypeRegistry::Register<Linker>("Linker")
            .Field("count", &Linker::count)
            .Field("speed", &Linker::speed)
            .Field("flag", &Linker::flag)
            .Field("text", &Linker::text)
            .Field("mood", &Linker::mood)
            .Field("where", &Linker::where)
            .Field("tint", &Linker::tint)
            .Field("target", &Linker::target)
            .Field("node", &Linker::node)
            .Field("peer", &Linker::peer)
            .Field("list", &Linker::list)
            .Method("Click", &Linker::Click);
        // The process id keeps test processes running at the same time out of each other's folder.
        dir = std::filesystem::temp_directory_path() / ("tmpl-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "resources/levels");
        std::filesystem::create_directories(dir / "scenes");
        Resources::SetContentDir(dir);
        logged.clear();
        Debug::SetCaptureSink(&Capture);
    }
    void TearDown() override {
        // The world is a member and is destroyed only after TearDown, so anything logged while it
        // shuts down is no longer captured.
        Debug::SetCaptureSink(nullptr);
        std::filesystem::remove_all(dir);
    }
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // test loads it.
    void Write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
    bool LoggedContaining(const std::string& part) const {
        for (const auto& l : logged)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    std::filesystem::path dir;
    World world;
};

// The root names "a" and "b" before those children appear, and B points back to the root, so
// references must resolve forwards and in a cycle. "where" and B's position give two numbers,
// leaving z at 0.
const char* LEVEL = R"({"objects":[{"name":"Level","id":"root","position":[1,2,0],
  "components":[{"type":"Linker","count":3,"speed":1.5,"flag":true,"text":"héllo","mood":"Happy",
                 "where":[1,2],"tint":"#FF000080","target":"a","node":"b","peer":"b","list":["a",null,"b"]}],
  "children":[{"name":"A","id":"a","components":[{"type":"Linker"}]},
              {"name":"B","id":"b","position":[0,1],"components":[{"type":"Linker","peer":"root"}]}]}]})";

}  // namespace

TEST_F(TemplateTest, CopyReadsEveryFieldKindAndPointsIntoTheCopy) {
    Write("resources/levels/Level1.json", LEVEL);
    auto t = Resources::Load("levels/Level1");
    ASSERT_TRUE(t);
    GameObject* first = t->Instantiate();
    // The position passed here replaces the root's stored [1,2,0] instead of adding to it.
    GameObject* second = t->Instantiate({5, 5, 0}, 0);
    ASSERT_TRUE(first && second);
    for (GameObject* copy : {first, second}) {
        auto* l = copy->GetComponent<Linker>();
        EXPECT_EQ(l->count, 3);
        EXPECT_FLOAT_EQ(l->speed, 1.5f);
        EXPECT_TRUE(l->flag);
        EXPECT_EQ(l->text, "héllo");
        EXPECT_EQ(l->mood, Mood::Happy);
        EXPECT_EQ(l->where, (Vector3{1, 2, 0}));
        // The last two hex digits are alpha: 0x80 is 128, so about 0.502.
        EXPECT_NEAR(l->tint.a, 128 / 255.0f, 1e-6);
        // References resolve inside this copy, not the other one.
        EXPECT_EQ(l->target, copy->transform->Find("A")->gameObject);
        // "node" and "peer" both hold the id "b"; the field's type decides whether the transform
        // or the component is stored.
        EXPECT_EQ(l->node, copy->transform->Find("B"));
        EXPECT_EQ(l->peer, copy->transform->Find("B")->gameObject->GetComponent<Linker>());
        EXPECT_EQ(l->peer->peer, l);
        ASSERT_EQ(l->list.size(), 3u);
        // A null entry keeps its slot, so "b" stays at index 2.
        EXPECT_EQ(l->list[1], nullptr);
        EXPECT_EQ(l->list[2], l->peer->gameObject);
    }
    EXPECT_EQ(first->transform->Position(), (Vector3{1, 2, 0}));
    // B sits at local (0,1) under a root placed at (5,5), which gives (5,6).
    EXPECT_EQ(second->transform->Find("B")->Position(), (Vector3{5, 6, 0}));
    // Cached: the second load returns the same parsed file.
    EXPECT_EQ(Resources::Load("levels/Level1").get(), t.get());
}

TEST_F(TemplateTest, LiveCopyMapsReferencesIntoTheCopy) {
    Write("resources/levels/Level1.json", LEVEL);
    GameObject* original = Resources::Load("levels/Level1")->Instantiate();
    // Copies a live object rather than a parsed file, so its pointers must be remapped from the
    // original's tree.
    GameObject* copy = GameObject::Instantiate(original);
    auto* l = copy->GetComponent<Linker>();
    EXPECT_EQ(l->target, copy->transform->Find("A")->gameObject);
    EXPECT_EQ(l->peer->peer, l);
    EXPECT_EQ(l->text, "héllo");
}

TEST_F(TemplateTest, BadFilesFailWithFileAndPath) {
    struct Case {
        const char* json;
        const char* expected;
    } cases[] = {
        {R"({"objects":[{"name":"x","components":[{"type":"Nope"}]}]})",
         "/objects/0/components/0: unknown component type \"Nope\""},
        {R"({"objects":[{"name":"x","components":[{"type":"Linker","cuont":1}]}]})",
         "/objects/0/components/0/cuont: Linker has no field"},
        {R"({"objects":[{"name":"x","components":[{"type":"Linker","target":"ghost"}]}]})",
         "broken reference: no object with id \"ghost\""},
        {R"({"objects":[{"name":"x","components":[{"type":"Linker","mood":"Sad"}]}]})",
         "/objects/0/components/0/mood: unknown value \"Sad\""},
        {R"({"objects":[{"name":"x","components":[{"type":"Linker","count":"three"}]}]})", "expected an integer"},
        {R"({"objects":[{"name":"x"},{"name":"y"}]})", "exactly one root"},
        {R"({"objects":[{"name":"x",)", "malformed JSON"},
    };
    int i = 0;
    for (const auto& c : cases) {
        // Cleared per case, so a message from an earlier case cannot satisfy this one.
        logged.clear();
        // A new name per case, Bad0 onwards, keeps cached files from standing in for the next one.
        const std::string name = "levels/Bad" + std::to_string(i++);
        Write("resources/" + name + ".json", c.json);
        auto t = Resources::Load(name);
        // A bad file may fail at load or only at instantiation; both count, as long as no object
        // results.
        GameObject* made = t ? t->Instantiate() : nullptr;
        EXPECT_EQ(made, nullptr) << c.json;
        EXPECT_TRUE(LoggedContaining(c.expected)) << c.json << "\nlogged: " << (logged.empty() ? "" : logged[0]);
        EXPECT_TRUE(LoggedContaining("Bad")) << "the line names the file";
    }
    EXPECT_TRUE(world.Objects().empty()) << "a failed copy leaves nothing behind";
    logged.clear();
    EXPECT_EQ(Resources::Load("levels/Missing"), nullptr);
    EXPECT_TRUE(LoggedContaining("not found"));
    EXPECT_EQ(Resources::Load("../../etc/passwd"), nullptr);
}

TEST_F(TemplateTest, SceneLoadReplacesAllButKeptObjects) {
    // A scene may hold several roots, while a template with two is rejected above.
    Write("scenes/One.json", R"({"objects":[{"name":"keeper","id":"k"},{"name":"one"}]})");
    Write("scenes/Two.json", R"({"objects":[{"name":"two"}]})");
    ASSERT_TRUE(world.LoadSceneNow("One"));
    // Must come before the next load, which unloads objects not marked this way.
    GameObject::DontDestroyOnLoad(GameObject::Find("keeper"));
    world.LoadScene("Two");
    EXPECT_NE(GameObject::Find("one"), nullptr) << "a load waits for the end of the frame";
    world.Step();
    EXPECT_EQ(world.ActiveSceneName(), "Two");
    EXPECT_EQ(GameObject::Find("one"), nullptr);
    EXPECT_NE(GameObject::Find("keeper"), nullptr);
    EXPECT_NE(GameObject::Find("two"), nullptr);
}

namespace {
class Looper : public Component {
public:
    // Static, so the count can still be read after the component is gone with its scene.
    static inline int ticks = 0;
    // Never finishes by itself, so only the end of its owner can stop the count.
    Routine Tick() {
        for (;;) {
            ++ticks;
            co_await WaitForNextFrame{};
        }
    }
};
}  // namespace

TEST_F(TemplateTest, SceneLoadEndsTheSequencesOfUnloadedObjects) {
    Write("scenes/One.json", R"({"objects":[{"name":"one"}]})");
    Write("scenes/Two.json", R"({"objects":[{"name":"two"}]})");
    ASSERT_TRUE(world.LoadSceneNow("One"));
    auto* looper = GameObject::Find("one")->AddComponent<Looper>();
    Looper::ticks = 0;
    looper->StartCoroutine("tick", looper->Tick());
    world.Step();
    // One tick runs on start, up to the first wait, and one more in the step.
    EXPECT_EQ(Looper::ticks, 2);
    world.LoadScene("Two");
    world.Step();  // the load happens at the end of this frame
    // Read after the step, since the loop may still tick in the frame that ends with the load.
    const int atLoad = Looper::ticks;
    world.RunFor(0.5f);
    EXPECT_EQ(Looper::ticks, atLoad) << "the sequence ended with its scene";
}

TEST_F(TemplateTest, MethodsAreCallableByName) {
    auto* l = GameObject::Create("x")->AddComponent<Linker>();
    // Even with a zero delay the call is made during the next step, while an unknown name is
    // logged at once.
    l->Invoke("Click", 0.0f);
    world.Step();
    EXPECT_EQ(l->clicks, 1);
    l->Invoke("NoSuchMethod", 0.0f);
    EXPECT_TRUE(LoggedContaining("no operation named \"NoSuchMethod\""));
}

namespace {

// A part another library keeps for Linker, reached through a side table.
struct LinkerPart {
    GameObject* far = nullptr;
    std::vector<Transform*> nodes;
    int score = 0;
};
// Keyed by address and not emptied when a component dies, so the test clears it before and after
// use.
std::map<const Linker*, LinkerPart>& Parts() {
    static std::map<const Linker*, LinkerPart> parts;
    return parts;
}
// Creates a default entry on first access. References into a std::map survive later insertions, so
// the accessors may hand them out.
LinkerPart& PartOf(Linker& l) { return Parts()[&l]; }

const char* EXTENDED = R"({"objects":[{"name":"Level","id":"root",
  "components":[{"type":"Linker","count":2,"far":"a","nodes":["b",null],"score":7}],
  "children":[{"name":"A","id":"a"},{"name":"B","id":"b"}]}]})";

}  // namespace

TEST_F(TemplateTest, FieldsKeptOutsideTheTypeAreReadAndCopiedIntoTheCopy) {
    Parts().clear();
    // Each lambda returns auto& so that reading writes into the side table; a plain auto would
    // return a copy.
    TypeRegistry::Extend<Linker>()
        .FieldAt(
            "far", [](Linker & l) -> auto& { return PartOf(l).far; })
        .FieldAt(
            "nodes", [](Linker & l) -> auto& { return PartOf(l).nodes; })
        .FieldAt(
            "score", [](Linker & l) -> auto& { return PartOf(l).score; });
    // Extending keeps the name, the fields and the operations registered before.
    ASSERT_EQ(TypeRegistry::Find("Linker"), TypeRegistry::Of<Linker>());

    Write("resources/levels/Level2.json", EXTENDED);
    GameObject* original = Resources::Load("levels/Level2")->Instantiate();
    ASSERT_TRUE(original);
    // The copy's component has its own address and so its own entry, which must be filled through
    // the same accessors.
    GameObject* copy = GameObject::Instantiate(original);
    ASSERT_TRUE(copy);
    for (GameObject* level : {original, copy}) {
        auto* l = level->GetComponent<Linker>();
        EXPECT_EQ(l->count, 2);
        const LinkerPart& part = PartOf(*l);
        EXPECT_EQ(part.score, 7);
        // References resolve inside each object's own tree.
        EXPECT_EQ(part.far, level->transform->Find("A")->gameObject);
        ASSERT_EQ(part.nodes.size(), 2u);
        EXPECT_EQ(part.nodes[0], level->transform->Find("B"));
        EXPECT_EQ(part.nodes[1], nullptr);
    }
    auto* l = original->GetComponent<Linker>();
    l->Invoke("Click", 0.0f);
    world.Step();
    EXPECT_EQ(l->clicks, 1);
    // The entries point at objects of this test's world, which is about to go.
    Parts().clear();
}
