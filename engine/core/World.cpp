/*
 * Runs the frame loop and carries objects and components from registration through Awake, OnEnable
 * and Start to their deletion. Destruction has two phases: the Destroy calls only mark and queue,
 * and FlushDestroys later runs the callbacks and frees the memory, so pointers held during a
 * frame's callbacks survive an ordinary Destroy. Queues hold weak references because an entry may
 * die before its turn. The update lists and object lists are cleared by writing null first and
 * compacted afterwards. The file-level current pointer selects the World that static callers
 * reach, and it is swapped and restored around frames and immediate scene loads.
 */
#include "engine/core/World.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <unordered_set>

#include "engine/app/Application.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/SafeCall.h"
#include "engine/data/Resources.h"
#include "engine/data/Template.h"
#include "engine/data/TypeInfo.h"
#include "engine/log/Debug.h"
#include "engine/random/Random.h"
#include "engine/settings/PlayerPrefs.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threading/MainThreadDispatcher.h"
#include "engine/threading/WorkerPool.h"

namespace Engine {
namespace {
World* current = nullptr;

std::int64_t NowTicks() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Gives SafeCall a label even for a component without type information. The pointer refers to the
// TypeInfo's own string, so it is for immediate use.
const char* TypeName(const Component& c) { return c.GetTypeInfo() ? c.GetTypeInfo()->name.c_str() : "component"; }
}  // namespace

// The previous World is captured in the initialiser list, before the body overwrites current. The
// data path must be set before the settings store is opened, because the store's file path is
// built from it.
World::World(WorldOptions worldOptions) : options(std::move(worldOptions)), previous(current) {
    current = this;
    MainThreadDispatcher::MarkMainThread();
    if (!options.dataDir.empty()) Application::SetPersistentDataPath(options.dataDir);
    if (!options.contentDir.empty()) Resources::SetContentDir(options.contentDir);
    if (options.persistentSettings) {
        std::error_code ec;
        std::filesystem::create_directories(Application::PersistentDataPath(), ec);
        settings = std::make_unique<SettingsStore>(Application::PersistentDataPath() / "settings.sqlite");
    } else {
        settings = std::make_unique<SettingsStore>();
    }
    PlayerPrefs::Bind(settings.get());
    Random::InitState(options.randomSeed);
    lastRealTicks = NowTicks();
}

// Worlds nest like a stack: each one restores its predecessor, so the newest must be destroyed
// first. Objects go while the scheduler and modules still exist, since component teardown calls
// both.
World::~World() {
    // Sequences parked on workers must come to rest before their frames go.
    WorkerPool::WaitIdle();
    scheduler.Clear();
    for (GameObject* go : RootObjects()) MarkDestroy(*go);
    FlushDestroys();
    while (!modules.empty()) modules.pop_back();  // last added goes first
    MainThreadDispatcher::Clear();
    // The binding must leave this World's settings store before the members are destroyed after
    // this body.
    PlayerPrefs::Bind(previous ? previous->settings.get() : nullptr);
    current = previous;
}

World& World::Current() {
    if (!current) {
        Debug::LogError("no World is running; creating a default one would hide a bug");
        std::terminate();
    }
    return *current;
}

World* World::CurrentOrNull() { return current; }

// ---------------------------------------------------------------- frame loop

void World::Step() {
    if (options.fixedDeltaTime > 0.0f) {
        Step(options.fixedDeltaTime);
        return;
    }
    const std::int64_t now = NowTicks();
    // Ticks are microseconds, so a gap of 16,667 becomes about 0.0167 seconds.
    float dt = static_cast<float>(now - lastRealTicks) / 1e6f;
    lastRealTicks = now;
    Step(std::clamp(dt, 0.0f, 0.1f));  // a long stall must not tunnel physics or skip waits
}

// Makes this World current for the whole frame, then restores the earlier one, so a World can be
// stepped while another is current. A time scale of 0 gives a zero deltaTime, but the frame still
// counts and the callbacks still run.
void World::Step(float dt) {
    World* saved = current;
    current = this;
    deltaTime = dt * timeScale;
    gameTime += deltaTime;
    ++frameCount;

    RunPendingStarts();
    input.BeginFrame();
    RunPendingStarts();
    for (auto& m : modules) m->OnInput(*this);
    RunPendingStarts();
    MainThreadDispatcher::Drain();
    RunPendingStarts();
    for (auto& m : modules) m->OnPhysics(*this, deltaTime);
    RunPendingStarts();
    RunUpdates(false);
    RunPendingStarts();
    scheduler.RunInvokes(gameTime);
    RunPendingStarts();
    scheduler.RunRoutines(false, gameTime, frameCount);
    RunPendingStarts();
    for (auto& m : modules) m->OnAnimate(*this, deltaTime);
    RunUpdates(true);
    scheduler.RunRoutines(true, gameTime, frameCount);
    for (auto it = delayedDestroys.begin(); it != delayedDestroys.end();) {
        if (gameTime >= it->at) {
            // Called without a delay, Destroy only marks the object and adds nothing to
            // delayedDestroys, so the iterator stays valid. An object that has already gone reads
            // as null and its entry is just dropped.
            if (GameObject* go = it->object.Get()) Destroy(go);
            it = delayedDestroys.erase(it);
        } else {
            ++it;
        }
    }
    FlushDestroys();
    sceneLoader.RunRequested(*this);
    RunPendingStarts();
    for (auto& m : modules) m->OnRender(*this);
    current = saved;
}

void World::RunFor(float seconds) {
    // The small slack keeps rounding in the summed steps from adding a frame. With a step of 0.25
    // at normal time scale, one second ends after four steps. Time is game time, so a time scale
    // of 0.5 needs eight.
    const double end = gameTime + seconds - 1e-9;
    const float dt = options.fixedDeltaTime > 0.0f ? options.fixedDeltaTime : 1.0f / 60.0f;
    while (gameTime < end) Step(dt);
}

// Runs queued Start calls in batches. A Start that queues further components fills the next batch,
// which runs in the same call. After 64 batches the rest stays queued for the next call, so
// components that keep creating others cannot hold up the frame forever.
void World::RunPendingStarts() {
    for (int pass = 0; pass < 64 && !pendingStarts.empty(); ++pass) {
        auto batch = std::move(pendingStarts);
        pendingStarts.clear();
        for (auto& ref : batch) {
            Component* c = ref.Get();
            if (!c) continue;
            // Cleared before the checks below, so a component skipped for being inactive can be
            // queued again later.
            c->startQueued = false;
            if (c->started || !c->IsActiveAndEnabled()) continue;
            // Set before the call, so a ScheduleStart from inside Start does not queue the
            // component a second time.
            c->started = true;
            SafeCall(TypeName(*c), [c] { c->Start(); });
        }
    }
}

// Calls Update or LateUpdate in attachment order on components that have started and are active.
// Entries are reached by index because a callback may attach components and reallocate the list.
void World::RunUpdates(bool late) {
    auto& list = late ? lateUpdaters : updaters;
    const std::size_t count = list.size();  // components added now wait a frame
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = list[i];
        if (!c || !c->started || !c->IsActiveAndEnabled()) continue;
        if (late) SafeCall(TypeName(*c), [c] { c->LateUpdate(); });
        else SafeCall(TypeName(*c), [c] { c->Update(); });
        // The list may have grown during the call; look the entry up again.
        if (list[i] == c && !(late ? c->lateUpdates : c->updates)) {
            list[i] = nullptr;  // only the base's empty callback: not called again
            behavioursDirty = true;
        }
    }
}

// ---------------------------------------------------------------- objects

void World::RegisterObject(std::unique_ptr<GameObject> object) {
    // Both lists get the object in the same order: objects owns it, objectList is the plain view
    // used for searches.
    objectList.push_back(object.get());
    objects.push_back(std::move(object));
}

GameObject* World::CreateObject(std::string name, Transform* parent) {
    auto object = std::unique_ptr<GameObject>(new GameObject(std::move(name)));
    GameObject* raw = object.get();
    RegisterObject(std::move(object));
    // Keeps the local values, so the new object starts at its parent's origin instead of holding
    // its world position.
    if (parent) raw->transform->SetParent(parent, false);
    return raw;
}

// Enters the component in both update lists, whichever callbacks it has; RunUpdates drops the
// entries that prove empty. The stored indices let DestroyComponentNow clear them without a
// search.
void World::OnComponentAttached(Component& component) {
    component.updateIndex = updaters.size();
    updaters.push_back(&component);
    component.lateUpdateIndex = lateUpdaters.size();
    lateUpdaters.push_back(&component);
}

void World::ScheduleStart(Component& component) {
    if (component.started || component.startQueued) return;
    component.startQueued = true;
    pendingStarts.emplace_back(&component);
}

void World::Activate(GameObject& root) {
    // Parent before children: a template root sets up before what lies below it.
    root.constructing = false;
    if (root.activeInHierarchy && !root.destroyPending) {
        // The size is read again on each pass, so components that an Awake adds to this object are
        // visited too.
        for (std::size_t i = 0; i < root.components.size(); ++i) {
            Component* c = root.components[i].get();
            if (c->destroyPending || c->awoken || !root.activeInHierarchy) continue;
            c->awoken = true;
            SafeCall(TypeName(*c), [c] { c->Awake(); });
            // Everything is checked again because Awake may have disabled the component, hidden
            // its object or destroyed either of them.
            if (c->enabled && !c->enabledCalled && root.activeInHierarchy && !c->destroyPending) {
                c->enabledCalled = true;
                SafeCall(TypeName(*c), [c] { c->OnEnable(); });
                ScheduleStart(*c);
            }
        }
    }
    // A copy, since the callbacks below may re-parent nodes and change the original list. Children
    // are visited even under an inactive root, so their constructing flags are cleared as well.
    const auto children = root.transform->Children();
    for (Transform* child : children) Activate(*child->gameObject);
}

void World::Destroy(GameObject* object, float delaySeconds) {
    if (!object || object->destroyPending) return;
    if (delaySeconds > 0.0f) {
        // The deadline is in game time: at 2.0 with a delay of 0.5 the object is marked in the
        // first frame that reaches 2.5. Until then it is not pending, and an immediate Destroy can
        // still overtake it.
        delayedDestroys.push_back({object, gameTime + delaySeconds});
        return;
    }
    MarkDestroy(*object);
}

void World::MarkDestroy(GameObject& object) {
    if (object.destroyPending) return;
    // Only the top of the tree is queued; DestroyNow gathers what lies below it when the queue is
    // flushed.
    destroyQueue.emplace_back(&object);
    // The whole subtree counts as destroyed from now on.
    std::vector<GameObject*> stack{&object};
    while (!stack.empty()) {
        GameObject* go = stack.back();
        stack.pop_back();
        go->destroyPending = true;
        for (Transform* child : go->transform->Children()) stack.push_back(child->gameObject);
    }
}

void World::Destroy(Component* component) {
    if (!component || component->destroyPending) return;
    component->destroyPending = true;
    componentDestroyQueue.emplace_back(component);
}

void World::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    // The flag goes on the root because UnloadForScene looks at roots only, so the whole tree
    // around the object is kept.
    object->transform->Root()->gameObject->keepOnLoad = true;
}

// Runs the closing callbacks and removes the component from the scheduler, modules and update
// lists; the caller frees the memory. OnDisable runs only if OnEnable was called without a later
// OnDisable, and OnDestroy only if Awake ran.
void World::DestroyComponentNow(Component& c) {
    if (c.enabledCalled) {
        c.enabledCalled = false;
        SafeCall("OnDisable", [&c] { c.OnDisable(); });
    }
    if (c.awoken) SafeCall("OnDestroy", [&c] { c.OnDestroy(); });
    scheduler.StopRoutines(c, {}, true);
    // A sequence part running on a worker may still use the component's
    // members: let it reach its next suspension before the component goes.
    scheduler.WaitForWorkerParts(c);
    scheduler.CancelInvokes(c, {}, true);
    for (auto& m : modules) m->OnComponentDestroyed(c);
    // Writes null instead of erasing, so the other components' stored indices stay right until
    // SweepComponents renumbers them.
    if (c.updateIndex < updaters.size() && updaters[c.updateIndex] == &c) updaters[c.updateIndex] = nullptr;
    if (c.lateUpdateIndex < lateUpdaters.size() && lateUpdaters[c.lateUpdateIndex] == &c)
        lateUpdaters[c.lateUpdateIndex] = nullptr;
    behavioursDirty = true;
}

// Tears down a tree in stages: component callbacks, module notices, unlinking, then deletion. No
// object is freed until the callbacks for the whole tree have run, so they can still reach each
// other's objects.
void World::DestroyNow(GameObject& root) {
    std::vector<GameObject*> subtree;
    std::vector<GameObject*> stack{&root};
    while (!stack.empty()) {
        GameObject* go = stack.back();
        stack.pop_back();
        subtree.push_back(go);
        const auto& kids = go->transform->Children();
        // Pushed in reverse so the stack pops children in sibling order: a root with A and B gives
        // root, A, A's descendants, B.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back((*it)->gameObject);
    }
    for (GameObject* go : subtree)
        for (auto& c : go->components) {
            c->destroyPending = true;
            DestroyComponentNow(*c);
        }
    for (GameObject* go : subtree)
        for (auto& m : modules) m->OnObjectDestroyed(*go);
    // A surviving parent must not keep a pointer to the deleted root.
    root.transform->DetachFromParent();
    const std::unordered_set<GameObject*> doomed(subtree.begin(), subtree.end());
    for (GameObject* go : subtree) {
        // Children are deleted with the subtree; cut the links first.
        go->transform->children.clear();
        go->transform->parent = nullptr;
    }
    // The plain pointers are nulled before the owners are reset, so objectList never holds a freed
    // object. Callers erase the null entries in both lists.
    for (GameObject*& go : objectList)
        if (go && doomed.count(go)) go = nullptr;
    for (auto& owned : objects)
        if (owned && doomed.count(owned.get())) owned.reset();
}

// MarkDestroy leaves a weak entry in destroyQueue; by the next flush its object is gone and the
// entry is skipped.
void World::Discard(GameObject& root) {
    MarkDestroy(root);
    DestroyNow(root);
    std::erase(objectList, nullptr);
    std::erase_if(objects, [](const auto& p) { return !p; });
    SweepComponents();
}

void World::FlushDestroys() {
    // Callbacks may destroy more, which fills the queues again and needs another pass. After 64
    // passes the remainder waits for the next flush.
    for (int pass = 0; pass < 64 && (!destroyQueue.empty() || !componentDestroyQueue.empty()); ++pass) {
        auto comps = std::move(componentDestroyQueue);
        componentDestroyQueue.clear();
        for (const auto& ref : comps) {
            Component* c = ref.Get();
            if (!c) continue;
            GameObject* owner = c->gameObject;
            // DestroyNow handles this component with its object; doing it here as well would tear
            // it down twice.
            if (owner->destroyPending) continue;  // goes with its object
            DestroyComponentNow(*c);
            auto& list = owner->components;
            list.erase(std::remove_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; }),
                       list.end());
        }
        auto queue = std::move(destroyQueue);
        destroyQueue.clear();
        for (const auto& ref : queue)
            if (GameObject* go = ref.Get()) DestroyNow(*go);
        std::erase(objectList, nullptr);
        std::erase_if(objects, [](const auto& p) { return !p; });
    }
    SweepComponents();
}

// Compacts the lists and renumbers what is left: in [A, null, C], C moves from index 2 to 1.
void World::SweepComponents() {
    if (!behavioursDirty) return;
    behavioursDirty = false;
    std::erase(updaters, nullptr);
    for (std::size_t i = 0; i < updaters.size(); ++i) updaters[i]->updateIndex = i;
    std::erase(lateUpdaters, nullptr);
    for (std::size_t i = 0; i < lateUpdaters.size(); ++i) lateUpdaters[i]->lateUpdateIndex = i;
}

std::vector<GameObject*> World::RootObjects() const {
    std::vector<GameObject*> roots;
    for (GameObject* go : objectList)
        if (go && !go->transform->Parent()) roots.push_back(go);
    return roots;
}

// A plain name matches an object at any depth. In a path the first name must be a root:
// "HUD/Panel/Icon" looks for "Panel/Icon" below each root called "HUD" until one leads to a live,
// shown object.
GameObject* World::Find(std::string_view nameOrPath) const {
    const size_t slash = nameOrPath.find('/');
    if (slash == std::string_view::npos) {
        for (GameObject* go : objectList)
            if (go && go->name == nameOrPath && go->ActiveInHierarchy() && !go->IsDestroyed()) return go;
        return nullptr;
    }
    const std::string_view rootName = nameOrPath.substr(0, slash);
    for (GameObject* go : objectList) {
        if (!go || go->transform->Parent() || go->name != rootName) continue;
        Transform* t = go->transform->Find(nameOrPath.substr(slash + 1));
        if (t && t->gameObject->ActiveInHierarchy() && !t->gameObject->IsDestroyed()) return t->gameObject;
    }
    return nullptr;
}

// ---------------------------------------------------------------- scenes

void World::LoadScene(std::string name) { sceneLoader.Request(std::move(name)); }

bool World::LoadSceneNow(const std::string& name) {
    World* saved = current;
    current = this;
    const bool ok = sceneLoader.LoadNow(*this, name);
    current = saved;
    return ok;
}

int World::AddSceneLoadedListener(std::function<void(const std::string&)> listener) {
    return sceneLoader.AddListener(std::move(listener));
}

void World::RemoveSceneLoadedListener(int id) { sceneLoader.RemoveListener(id); }

void World::UnloadForScene() {
    // RootObjects returns a copy, so the loop does not depend on objectList staying unchanged.
    for (GameObject* go : RootObjects())
        if (!go->keepOnLoad) MarkDestroy(*go);
    FlushDestroys();
}

void World::NotifySceneLoaded(const std::string& name) {
    for (auto& m : modules) m->OnSceneLoaded(*this, name);
}

// The untyped result comes from cast, and FindObjectOfType turns it back into T*, so both must
// stand for the same type.
void* World::FindComponent(ComponentCast cast, bool includeInactive) const {
    for (GameObject* go : objectList) {
        if (go->IsDestroyed() || (!includeInactive && !go->ActiveInHierarchy())) continue;
        if (void* c = go->FindComponent(cast)) return c;
    }
    return nullptr;
}

std::vector<void*> World::FindComponents(ComponentCast cast, bool includeInactive) const {
    std::vector<void*> out;
    for (GameObject* go : objectList) {
        if (go->IsDestroyed() || (!includeInactive && !go->ActiveInHierarchy())) continue;
        go->CollectComponents(cast, out);
    }
    return out;
}

}  // namespace Engine
