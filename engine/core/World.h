#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/InputState.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Scheduler.h"
#include "engine/core/WeakRef.h"
#include "engine/core/WorldModule.h"

namespace Engine {

class GameObject;
class Component;
class SettingsStore;
class Transform;

struct WorldOptions {
    /// Fixed time step; 0 means real time (measured between frames, clamped).
    float fixedDeltaTime = 1.0f / 60.0f;
    /// Folder of scenes, templates and assets; empty: the built-in content folder.
    std::filesystem::path contentDir;
    /// Persistent data folder; empty keeps Application's current choice.
    std::filesystem::path dataDir;
    /// Open the stored settings from the data folder (otherwise memory only).
    bool persistentSettings = false;
    std::uint32_t randomSeed = 12345;
};

/// Owns everything in play: the objects, the frame loop, delayed calls,
/// sequences, input and the frame-loop modules. One World is current at a
/// time (the app's, or a test's); the static facades act on it.
///
/// One frame (Step):
///   1. pending Start calls          6. Update
///   2. input events applied         7. delayed calls that are due
///   3. modules' OnInput (UI clicks) 8. sequences that are due
///   4. main-thread dispatcher       9. modules' OnAnimate (tweens, animators), LateUpdate
///   5. modules' OnPhysics (triggers) 10. end-of-frame sequences
///  11. deferred destroys, then a requested scene load
///  12. pending Start calls, then modules' OnRender
/// Pending Start calls also run before each of steps 3 to 9, so an object
/// created during a step is set up before anything later in the frame (in
/// particular before the next frame's input) can touch it.
class World {
public:
    explicit World(WorldOptions options = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World& Current();
    static World* CurrentOrNull();

    // Frame loop.
    void Step();
    void Step(float deltaTime);
    /// Steps frames until `seconds` of game time have passed.
    void RunFor(float seconds);
    float DeltaTime() const { return deltaTime; }
    double GameTime() const { return gameTime; }
    std::uint64_t FrameCount() const { return frameCount; }
    float TimeScale() const { return timeScale; }
    void SetTimeScale(float scale) { timeScale = scale < 0 ? 0 : scale; }
    const WorldOptions& Options() const { return options; }

    // Objects.
    GameObject* CreateObject(std::string name, Transform* parent = nullptr);
    void Destroy(GameObject* object, float delaySeconds = 0.0f);
    void Destroy(Component* component);
    void DontDestroyOnLoad(GameObject* object);
    /// Every object (shown or not) in creation order; includes pending destroys.
    const std::vector<GameObject*>& Objects() const { return objectList; }
    std::vector<GameObject*> RootObjects() const;
    GameObject* Find(std::string_view nameOrPath) const;
    /// The first live T on a shown object (or on any, with includeInactive).
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        return static_cast<T*>(FindComponent(&CastComponent<T>, includeInactive));
    }
    /// Every live T, in object order.
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (void* found : FindComponents(&CastComponent<T>, includeInactive)) out.push_back(static_cast<T*>(found));
        return out;
    }

    // Scenes.
    /// Loads content/scenes/<name>.json at the end of this frame, replacing
    /// every object not kept across loads.
    void LoadScene(std::string name);
    /// Loads at once (used at start-up and by tests). False if it failed.
    bool LoadSceneNow(const std::string& name);
    const std::string& ActiveSceneName() const { return sceneLoader.ActiveSceneName(); }
    int AddSceneLoadedListener(std::function<void(const std::string&)> listener);
    void RemoveSceneLoadedListener(int id);

    // Modules.
    template <class M>
    M* AddModule(std::unique_ptr<M> module);
    template <class M>
    M* GetModule() const;

    InputState& Input() { return input; }
    const InputState& Input() const { return input; }

    /// Engine-internal: lifecycle plumbing used by objects, components and loaders.
    void OnComponentAttached(Component& component);
    void Activate(GameObject& root);
    void ScheduleStart(Component& component);
    void RunPendingStarts();
    /// The delayed calls and timed sequences of this World's components.
    Scheduler& Schedule() { return scheduler; }
    void RegisterObject(std::unique_ptr<GameObject> object);
    /// Deletes a tree at once without callbacks (a copy that failed to load).
    void Discard(GameObject& root);

private:
    void* FindComponent(ComponentCast cast, bool includeInactive) const;
    std::vector<void*> FindComponents(ComponentCast cast, bool includeInactive) const;

    struct DelayedDestroy {
        WeakRef<GameObject> object;
        double at;
    };

    void RunUpdates(bool late);
    void FlushDestroys();
    void DestroyNow(GameObject& object);
    void DestroyComponentNow(Component& component);
    void MarkDestroy(GameObject& object);
    friend class SceneLoader;
    void UnloadForScene();
    void NotifySceneLoaded(const std::string& name);
    void SweepComponents();

    WorldOptions options;
    World* previous = nullptr;
    std::unique_ptr<SettingsStore> settings;

    float deltaTime = 0.0f;
    double gameTime = 0.0;
    std::uint64_t frameCount = 0;
    float timeScale = 1.0f;
    std::int64_t lastRealTicks = 0;

    std::vector<std::unique_ptr<GameObject>> objects;
    std::vector<GameObject*> objectList;
    // Update and LateUpdate order (attachment order); null marks a removed entry.
    std::vector<Component*> updaters;
    std::vector<Component*> lateUpdaters;
    bool behavioursDirty = false;
    std::vector<WeakRef<Component>> pendingStarts;
    std::vector<WeakRef<GameObject>> destroyQueue;  // weak: a queued child may go with its parent
    std::vector<WeakRef<Component>> componentDestroyQueue;
    std::vector<DelayedDestroy> delayedDestroys;
    Scheduler scheduler;

    SceneLoader sceneLoader;

    std::vector<std::unique_ptr<WorldModule>> modules;
    InputState input;
};

template <class M>
M* World::AddModule(std::unique_ptr<M> module) {
    M* raw = module.get();
    modules.push_back(std::move(module));
    return raw;
}

template <class M>
M* World::GetModule() const {
    for (const auto& m : modules)
        if (auto* found = dynamic_cast<M*>(m.get())) return found;
    return nullptr;
}

}  // namespace Engine
