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
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const char* TypeName(const Component& c) {
    return c.GetTypeInfo() ? c.GetTypeInfo()->name.c_str() : "component";
}
}  // namespace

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

World::~World() {
    // Sequences parked on workers must come to rest before their frames go.
    WorkerPool::WaitIdle();
    for (auto& r : routines) {
        r->stopped = true;
        if (r->handle && !r->running) {
            r->handle.destroy();
            r->handle = {};
        }
    }
    routines.clear();
    invocations.clear();
    for (GameObject* go : RootObjects()) MarkDestroy(*go);
    FlushDestroys();
    while (!modules.empty()) modules.pop_back();  // last added goes first
    MainThreadDispatcher::Clear();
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
    float dt = static_cast<float>(now - lastRealTicks) / 1e6f;
    lastRealTicks = now;
    Step(std::clamp(dt, 0.0f, 0.1f));  // a long stall must not tunnel physics or skip waits
}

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
    RunInvokes();
    RunPendingStarts();
    RunRoutines(false);
    RunPendingStarts();
    for (auto& m : modules) m->OnAnimate(*this, deltaTime);
    RunUpdates(true);
    RunRoutines(true);
    for (auto it = delayedDestroys.begin(); it != delayedDestroys.end();) {
        if (gameTime >= it->at) {
            if (GameObject* go = it->object.Get()) Destroy(go);
            it = delayedDestroys.erase(it);
        } else {
            ++it;
        }
    }
    FlushDestroys();
    if (sceneRequested) {
        sceneRequested = false;
        LoadSceneNow(requestedScene);
    }
    RunPendingStarts();
    for (auto& m : modules) m->OnRender(*this);
    current = saved;
}

void World::RunFor(float seconds) {
    const double end = gameTime + seconds - 1e-9;
    const float dt = options.fixedDeltaTime > 0.0f ? options.fixedDeltaTime : 1.0f / 60.0f;
    while (gameTime < end) Step(dt);
}

void World::RunPendingStarts() {
    for (int pass = 0; pass < 64 && !pendingStarts.empty(); ++pass) {
        auto batch = std::move(pendingStarts);
        pendingStarts.clear();
        for (auto& ref : batch) {
            Component* c = ref.Get();
            if (!c) continue;
            c->startQueued = false;
            if (c->started || !c->IsActiveAndEnabled()) continue;
            c->started = true;
            SafeCall(TypeName(*c), [c] { c->Start(); });
        }
    }
}

void World::RunUpdates(bool late) {
    const std::size_t count = behaviours.size();  // components added now wait a frame
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = behaviours[i];
        if (!c || !c->started || !c->IsActiveAndEnabled()) continue;
        if (late) SafeCall(TypeName(*c), [c] { c->LateUpdate(); });
        else SafeCall(TypeName(*c), [c] { c->Update(); });
    }
}

void World::RunInvokes() {
    std::vector<Invocation> due;
    for (auto& inv : invocations)
        if (!inv.cancelled && inv.fireAt <= gameTime + 1e-9) {
            due.push_back(std::move(inv));
            inv.cancelled = true;
        }
    std::erase_if(invocations, [](const Invocation& i) { return i.cancelled; });
    std::stable_sort(due.begin(), due.end(), [](const Invocation& a, const Invocation& b) {
        return a.fireAt != b.fireAt ? a.fireAt < b.fireAt : a.order < b.order;
    });
    for (auto& inv : due) {
        if (!Object::IsAlive(inv.owner, inv.ownerId) || inv.owner->IsDestroyed()) continue;
        SafeCall(inv.name.c_str(), inv.action);
    }
}

void World::Resume(const std::shared_ptr<RoutineState>& state) {
    if (!state->handle || state->stopped || state->done || state->running) return;
    if (!Object::IsAlive(state->owner, state->ownerId) || state->owner->IsDestroyed()) return;
    state->running = true;
    state->wait = RoutineWait::None;
    state->handle.resume();
    state->running = false;
    if ((state->done || state->stopped) && !state->offMain && state->handle) {
        state->handle.destroy();
        state->handle = {};
    }
}

void World::RunRoutines(bool endOfFrame) {
    const std::size_t count = routines.size();
    for (std::size_t i = 0; i < count; ++i) {
        std::shared_ptr<RoutineState> s = routines[i];
        if (!s->handle || s->stopped || s->offMain || s->running) continue;
        bool ready = false;
        switch (s->wait) {
            case RoutineWait::Seconds:
                ready = !endOfFrame && frameCount > s->resumeAfterFrame && gameTime + 1e-9 >= s->resumeAt;
                break;
            case RoutineWait::NextFrame: ready = !endOfFrame && frameCount > s->resumeAfterFrame; break;
            case RoutineWait::EndOfFrame: ready = endOfFrame; break;
            case RoutineWait::Until: {
                if (endOfFrame) break;
                bool ok = false;
                SafeCall("WaitUntil", [&] { ok = !s->until || s->until(); });
                ready = ok;
                break;
            }
            default: break;
        }
        if (ready) Resume(s);
    }
    std::erase_if(routines, [](const std::shared_ptr<RoutineState>& s) { return !s->handle; });
}

// ---------------------------------------------------------------- sequences and delayed calls

void World::AddRoutine(Component& owner, std::string name, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return;
    if (owner.IsDestroyed() || !owner.gameObject || !owner.gameObject->ActiveInHierarchy()) {
        // Like engines do: a hidden object cannot start a sequence.
        Debug::LogWarning("StartCoroutine \"" + name + "\" on a hidden or destroyed object is ignored");
        h.destroy();
        return;
    }
    auto state = std::make_shared<RoutineState>();
    state->handle = h;
    state->owner = &owner;
    state->ownerId = owner.GetInstanceID();
    state->name = std::move(name);
    state->self = state;
    h.promise().state = state.get();
    routines.push_back(state);
    Resume(state);  // runs to its first wait now
}

void World::StopRoutines(Component& owner, std::string_view name, bool all) {
    for (auto& s : routines) {
        if (s->owner != &owner || s->ownerId != owner.GetInstanceID()) continue;
        if (!all && s->name != name) continue;
        s->stopped = true;
        if (s->handle && !s->running && !s->offMain) {
            s->handle.destroy();
            s->handle = {};
        }
    }
}

bool World::HasRoutine(const Component& owner, std::string_view name) const {
    for (const auto& s : routines)
        if (s->owner == &owner && s->ownerId == owner.GetInstanceID() && s->name == name && s->handle &&
            !s->stopped && !s->done)
            return true;
    return false;
}

void World::AddInvoke(Component& owner, std::string name, float seconds, std::function<void()> action) {
    invocations.push_back(
        {&owner, owner.GetInstanceID(), std::move(name), gameTime + std::max(0.0f, seconds), invokeOrder++,
         std::move(action)});
}

void World::CancelInvokes(const Component& owner, std::string_view name, bool all) {
    for (auto& inv : invocations)
        if (inv.owner == &owner && inv.ownerId == owner.GetInstanceID() && (all || inv.name == name))
            inv.cancelled = true;
}

bool World::HasInvoke(const Component& owner, std::string_view name) const {
    for (const auto& inv : invocations)
        if (!inv.cancelled && inv.owner == &owner && inv.ownerId == owner.GetInstanceID() && inv.name == name)
            return true;
    return false;
}

// ---------------------------------------------------------------- objects

void World::RegisterObject(std::unique_ptr<GameObject> object) {
    objectList.push_back(object.get());
    objects.push_back(std::move(object));
}

GameObject* World::CreateObject(std::string name, Transform* parent) {
    auto object = std::unique_ptr<GameObject>(new GameObject(std::move(name)));
    GameObject* raw = object.get();
    RegisterObject(std::move(object));
    if (parent) raw->transform->SetParent(parent, false);
    return raw;
}

void World::OnComponentAttached(Component& component) {
    component.behaviourIndex = behaviours.size();
    behaviours.push_back(&component);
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
        for (std::size_t i = 0; i < root.components.size(); ++i) {
            Component* c = root.components[i].get();
            if (c->destroyPending || c->awoken || !root.activeInHierarchy) continue;
            c->awoken = true;
            SafeCall(TypeName(*c), [c] { c->Awake(); });
            if (c->enabled && !c->enabledCalled && root.activeInHierarchy && !c->destroyPending) {
                c->enabledCalled = true;
                SafeCall(TypeName(*c), [c] { c->OnEnable(); });
                ScheduleStart(*c);
            }
        }
    }
    const auto children = root.transform->Children();
    for (Transform* child : children) Activate(*child->gameObject);
}

void World::Destroy(GameObject* object, float delaySeconds) {
    if (!object || object->destroyPending) return;
    if (delaySeconds > 0.0f) {
        delayedDestroys.push_back({object, gameTime + delaySeconds});
        return;
    }
    MarkDestroy(*object);
}

void World::MarkDestroy(GameObject& object) {
    if (object.destroyPending) return;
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
    object->transform->Root()->gameObject->keepOnLoad = true;
}

void World::DestroyComponentNow(Component& c) {
    if (c.enabledCalled) {
        c.enabledCalled = false;
        SafeCall("OnDisable", [&c] { c.OnDisable(); });
    }
    if (c.awoken) SafeCall("OnDestroy", [&c] { c.OnDestroy(); });
    StopRoutines(c, {}, true);
    // A sequence part running on a worker may still use the component's
    // members: let it reach its next suspension before the component goes.
    for (const auto& r : routines)
        if (r->owner == &c)
            while (r->workerSegments.load() > 0) std::this_thread::yield();
    CancelInvokes(c, {}, true);
    for (auto& m : modules) m->OnComponentDestroyed(c);
    if (c.behaviourIndex < behaviours.size() && behaviours[c.behaviourIndex] == &c)
        behaviours[c.behaviourIndex] = nullptr;
    behavioursDirty = true;
}

void World::DestroyNow(GameObject& root) {
    std::vector<GameObject*> subtree;
    std::vector<GameObject*> stack{&root};
    while (!stack.empty()) {
        GameObject* go = stack.back();
        stack.pop_back();
        subtree.push_back(go);
        const auto& kids = go->transform->Children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back((*it)->gameObject);
    }
    for (GameObject* go : subtree)
        for (auto& c : go->components) {
            c->destroyPending = true;
            DestroyComponentNow(*c);
        }
    for (GameObject* go : subtree)
        for (auto& m : modules) m->OnObjectDestroyed(*go);
    root.transform->DetachFromParent();
    const std::unordered_set<GameObject*> doomed(subtree.begin(), subtree.end());
    for (GameObject* go : subtree) {
        // Children are deleted with the subtree; cut the links first.
        go->transform->children.clear();
        go->transform->parent = nullptr;
    }
    for (GameObject*& go : objectList)
        if (go && doomed.count(go)) go = nullptr;
    for (auto& owned : objects)
        if (owned && doomed.count(owned.get())) owned.reset();
}

void World::Discard(GameObject& root) {
    MarkDestroy(root);
    DestroyNow(root);
    std::erase(objectList, nullptr);
    std::erase_if(objects, [](const auto& p) { return !p; });
    SweepComponents();
}

void World::FlushDestroys() {
    for (int pass = 0; pass < 64 && (!destroyQueue.empty() || !componentDestroyQueue.empty()); ++pass) {
        auto comps = std::move(componentDestroyQueue);
        componentDestroyQueue.clear();
        for (const auto& ref : comps) {
            Component* c = ref.Get();
            if (!c) continue;
            GameObject* owner = c->gameObject;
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

void World::SweepComponents() {
    if (!behavioursDirty) return;
    behavioursDirty = false;
    std::erase(behaviours, nullptr);
    for (std::size_t i = 0; i < behaviours.size(); ++i) behaviours[i]->behaviourIndex = i;
}

std::vector<GameObject*> World::RootObjects() const {
    std::vector<GameObject*> roots;
    for (GameObject* go : objectList)
        if (go && !go->transform->Parent()) roots.push_back(go);
    return roots;
}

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

void World::LoadScene(std::string name) {
    requestedScene = std::move(name);
    sceneRequested = true;
}

void World::UnloadForScene() {
    for (GameObject* go : RootObjects())
        if (!go->keepOnLoad) MarkDestroy(*go);
    FlushDestroys();
}

bool World::LoadSceneNow(const std::string& name) {
    World* saved = current;
    current = this;
    auto scene = Resources::LoadScene(name);
    if (!scene) {
        Debug::LogError("scene \"" + name + "\" could not be loaded; staying in \"" + activeScene + "\"");
        current = saved;
        return false;
    }
    UnloadForScene();
    activeScene = name;
    const bool ok = scene->InstantiateScene();
    for (auto& m : modules) m->OnSceneLoaded(*this, name);
    auto listeners = sceneListeners;
    for (auto& [id, fn] : listeners) SafeCall("sceneLoaded", [&name, &fn = fn] { fn(name); });
    current = saved;
    return ok;
}

int World::AddSceneLoadedListener(std::function<void(const std::string&)> listener) {
    sceneListeners.emplace_back(nextListenerId, std::move(listener));
    return nextListenerId++;
}

void World::RemoveSceneLoadedListener(int id) {
    std::erase_if(sceneListeners, [id](const auto& p) { return p.first == id; });
}

}  // namespace Engine
