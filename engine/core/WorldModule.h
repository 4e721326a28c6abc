#pragma once
#include <string>

namespace Engine {

class World;
class GameObject;
class Component;

/// A subsystem that hooks into the frame loop (physics, tweens, animators,
/// audio, user interface, rendering). Modules are called in the order they
/// were added, at the steps of World::Step.
class WorldModule {
public:
    virtual ~WorldModule() = default;
    /// After input events are applied (the UI dispatches clicks here).
    virtual void OnInput(World&) {}
    /// Physics step and trigger callbacks.
    virtual void OnPhysics(World&, float /*dt*/) {}
    /// After delayed calls and sequences: tweens, animators, particles.
    virtual void OnAnimate(World&, float /*dt*/) {}
    /// Last step of the frame.
    virtual void OnRender(World&) {}
    /// A component is about to be destroyed (its object may live on).
    virtual void OnComponentDestroyed(Component&) {}
    /// An object is about to be deleted.
    virtual void OnObjectDestroyed(GameObject&) {}
    /// A scene has been loaded and its objects created.
    virtual void OnSceneLoaded(World&, const std::string& /*sceneName*/) {}
};

}  // namespace Engine
