/*
 * Handles the enabled switch of a component and forwards its delayed calls and timed sequences to
 * the current World's schedule, with the component itself as the owner. SetEnabled shares the
 * awoken and enabledCalled flags with GameObject's Attach and RefreshActive, so whichever of them
 * acts first runs the callback and the others skip it. The scheduling methods need a current
 * World.
 */
#include "engine/core/Component.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/SafeCall.h"
#include "engine/core/World.h"
#include "engine/data/TypeInfo.h"

namespace Engine {

Component::~Component() = default;

bool Component::IsActiveAndEnabled() const {
    return enabled && !destroyPending && gameObject && gameObject->ActiveInHierarchy();
}

void Component::SetEnabled(bool value) {
    if (enabled == value) return;
    enabled = value;
    // On a hidden object only the flag changes; GameObject::RefreshActive reads it when the object
    // is shown and calls OnEnable then.
    if (!gameObject || !gameObject->ActiveInHierarchy() || gameObject->constructing || destroyPending) return;
    if (value) {
        if (!awoken) {
            awoken = true;
            SafeCall("Awake", [this] { Awake(); });
        }
        // Tested again because Awake may have disabled this component or hidden its object.
        if (enabled && !enabledCalled && gameObject->ActiveInHierarchy()) {
            enabledCalled = true;
            SafeCall("OnEnable", [this] { OnEnable(); });
            World::Current().ScheduleStart(*this);
        }
    } else if (enabledCalled) {
        // Cleared before the call, so an OnDisable that hides the object or disables the component
        // again does not run twice.
        enabledCalled = false;
        SafeCall("OnDisable", [this] { OnDisable(); });
    }
}

void* Component::FindOnObject(ComponentCast cast) const {
    return gameObject ? gameObject->FindComponent(cast) : nullptr;
}

void* Component::FindInChildren(ComponentCast cast, bool includeInactive) const {
    return gameObject ? gameObject->FindComponentInChildren(cast, includeInactive) : nullptr;
}

// Reached when a class does not override Update, or when an override calls the base version;
// either way the flag is cleared, so an override should not call it.
void Component::Update() { updates = false; }
void Component::LateUpdate() { lateUpdates = false; }

void Component::Invoke(std::string name, float seconds, std::function<void()> action) {
    World& w = World::Current();
    // The due time is absolute game time. A negative delay counts as zero: -2 at time 10 is due at
    // 10.
    w.Schedule().AddInvoke(*this, std::move(name), w.GameTime() + std::max(0.0f, seconds), std::move(action));
}

void Component::Invoke(const std::string& name, float seconds) {
    // The name is resolved now rather than when the call falls due, so an unknown one is logged at
    // once and nothing is queued.
    const MethodInfo* method = typeInfo ? typeInfo->FindMethod(name) : nullptr;
    if (!method) {
        Debug::LogError("Invoke: " + (typeInfo ? typeInfo->name : std::string("component")) +
                        " has no operation named \"" + name + "\"");
        return;
    }
    auto call = method->call;
    World& w = World::Current();
    w.Schedule().AddInvoke(*this, name, w.GameTime() + std::max(0.0f, seconds),
                           [this, call] { call(*this, MethodArg{}); });
}

// The last argument selects all entries of this component when true; when false, the name decides.
void Component::CancelInvoke(std::string_view name) { World::Current().Schedule().CancelInvokes(*this, name, false); }
void Component::CancelInvoke() { World::Current().Schedule().CancelInvokes(*this, {}, true); }
bool Component::IsInvoking(std::string_view name) const { return World::Current().Schedule().HasInvoke(*this, name); }

void Component::StartCoroutine(std::string name, Routine routine) {
    World::Current().Schedule().AddRoutine(*this, std::move(name), std::move(routine));
}
void Component::StartCoroutine(Routine routine) { StartCoroutine(std::string(), std::move(routine)); }
void Component::StopCoroutine(std::string_view name) { World::Current().Schedule().StopRoutines(*this, name, false); }
void Component::StopAllCoroutines() { World::Current().Schedule().StopRoutines(*this, {}, true); }
bool Component::IsCoroutineRunning(std::string_view name) const {
    return World::Current().Schedule().HasRoutine(*this, name);
}

}  // namespace Engine
