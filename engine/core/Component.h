#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"

namespace Engine {

class GameObject;
class Transform;
class Collider2D;
class Routine;
class TypeInfo;
class Component;

/// The type test behind the typed look-ups: `component` as a T, or null. The
/// look-up loops themselves are compiled once, in the engine, not per caller.
using ComponentCast = void* (*)(Component* component);
template <class T>
void* CastComponent(Component* component);

/// Base of all components. The engine calls, in this order:
///   Awake      when the object is instantiated (or first shown, if created hidden)
///   OnEnable   when the component becomes active and enabled
///   Start      once, before the first Update while active and enabled
///   Update     every frame while active and enabled
///   LateUpdate every frame after tweens and animators
///   OnTriggerEnter2D when a 2D trigger overlap begins
///   OnDisable  when it stops being active and enabled
///   OnDestroy  when it is destroyed (at the end of the frame)
/// Objects created together get their callbacks parent before children.
/// Hiding the object (or an ancestor) calls OnDisable and ends its timed
/// sequences; delayed calls stay scheduled and still fire while hidden.
class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    /// The defaults take the component off the frame's update list, so a
    /// component that does not override them costs nothing per frame.
    virtual void Update();
    virtual void LateUpdate();
    virtual void OnTriggerEnter2D(Collider2D* /*other*/) {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    bool IsEnabled() const { return enabled; }
    void SetEnabled(bool value);
    bool IsActiveAndEnabled() const;
    bool IsStarted() const { return started; }
    bool IsDestroyed() const { return destroyPending; }

    /// The first live component of this object that is a T (null when none,
    /// or when not attached). Needs only this header, not GameObject.h.
    template <class T>
    T* GetComponent() const {
        return static_cast<T*>(FindOnObject(&CastComponent<T>));
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        return static_cast<T*>(FindInChildren(&CastComponent<T>, includeInactive));
    }

    /// The registered type of this component (null for unregistered types).
    const TypeInfo* GetTypeInfo() const { return typeInfo; }

    // Delayed calls by name.
    /// Calls `action` once after `seconds` of game time.
    void Invoke(std::string name, float seconds, std::function<void()> action);
    /// Calls the registered method `name` of this component after `seconds`.
    void Invoke(const std::string& name, float seconds);
    void CancelInvoke(std::string_view name);
    void CancelInvoke();
    bool IsInvoking(std::string_view name) const;

    // Timed sequences by name.
    /// Starts the sequence at once (it runs until its first wait). Callers
    /// include Routine.h, which the sequences themselves need anyway.
    void StartCoroutine(std::string name, Routine routine);
    void StartCoroutine(Routine routine);
    /// Stops every running sequence of that name.
    void StopCoroutine(std::string_view name);
    void StopAllCoroutines();
    bool IsCoroutineRunning(std::string_view name) const;

private:
    friend class GameObject;
    friend class World;
    friend class Template;

    void* FindOnObject(ComponentCast cast) const;
    void* FindInChildren(ComponentCast cast, bool includeInactive) const;

    const TypeInfo* typeInfo = nullptr;
    bool enabled = true;
    bool awoken = false;
    bool enabledCalled = false;  // OnEnable ran and OnDisable has not
    bool started = false;
    bool startQueued = false;
    bool destroyPending = false;
    bool updates = true;      // Update is overridden, as far as is known
    bool lateUpdates = true;  // LateUpdate is overridden, as far as is known
    std::size_t updateIndex = 0;
    std::size_t lateUpdateIndex = 0;
};

template <class T>
void* CastComponent(Component* component) {
    return dynamic_cast<T*>(component);
}

}  // namespace Engine
