#include "engine/core/Component.h"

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
    if (!gameObject || !gameObject->ActiveInHierarchy() || gameObject->constructing || destroyPending) return;
    if (value) {
        if (!awoken) {
            awoken = true;
            SafeCall("Awake", [this] { Awake(); });
        }
        if (enabled && !enabledCalled && gameObject->ActiveInHierarchy()) {
            enabledCalled = true;
            SafeCall("OnEnable", [this] { OnEnable(); });
            World::Current().ScheduleStart(*this);
        }
    } else if (enabledCalled) {
        enabledCalled = false;
        SafeCall("OnDisable", [this] { OnDisable(); });
    }
}

void Component::Invoke(std::string name, float seconds, std::function<void()> action) {
    World::Current().AddInvoke(*this, std::move(name), seconds, std::move(action));
}

void Component::Invoke(const std::string& name, float seconds) {
    const MethodInfo* method = typeInfo ? typeInfo->FindMethod(name) : nullptr;
    if (!method) {
        Debug::LogError("Invoke: " + (typeInfo ? typeInfo->name : std::string("component")) +
                        " has no operation named \"" + name + "\"");
        return;
    }
    auto call = method->call;
    World::Current().AddInvoke(*this, name, seconds, [this, call] { call(*this, MethodArg{}); });
}

void Component::CancelInvoke(std::string_view name) { World::Current().CancelInvokes(*this, name, false); }
void Component::CancelInvoke() { World::Current().CancelInvokes(*this, {}, true); }
bool Component::IsInvoking(std::string_view name) const { return World::Current().HasInvoke(*this, name); }

void Component::StartCoroutine(std::string name, Routine routine) {
    World::Current().AddRoutine(*this, std::move(name), std::move(routine));
}
void Component::StopCoroutine(std::string_view name) { World::Current().StopRoutines(*this, name, false); }
void Component::StopAllCoroutines() { World::Current().StopRoutines(*this, {}, true); }
bool Component::IsCoroutineRunning(std::string_view name) const { return World::Current().HasRoutine(*this, name); }

}  // namespace Engine
