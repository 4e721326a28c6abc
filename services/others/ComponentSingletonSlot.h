#pragma once
#include <string>

#include "engine/core/AttachComponent.h"
#include "engine/core/Component.h"
#include "engine/core/World.h"
#include "engine/log/Debug.h"
#include "services/others/SingletonSlot.h"
#include "services/others/TypeName.h"

namespace ZendrikSDK::Others {

/// A component neither destroyed nor on a destroyed object (pending counts).
bool IsLiveComponent(const Engine::Component* candidate);

/// The recorded instance of a scene-component singleton of T, shared by both
/// component bases. A T records itself when it is created (the latest one
/// wins) and forgets itself when destroyed; a look-up falls back on the
/// first shown T among the current World's objects and, for the on-demand
/// kind, on a T added to a new empty object named after T. Main thread.
template <class T>
class ComponentSingletonSlot {
public:
    enum class WhenMissing { GiveNull, CreateObject };

    constexpr ComponentSingletonSlot() = default;

    /// The recorded T while it lives; else the first shown T among the
    /// current World's objects; else nullptr, or with CreateObject a T on a
    /// new object (nullptr with a log line when there is no World).
    T* Instance(WhenMissing whenMissing) {
        Engine::Component* found = slot.Resolve(
            NoLock{}, [](const Engine::Component& recorded) { return IsLive(&recorded); },
            []() -> Engine::Component* {
                Engine::World* world = Engine::World::CurrentOrNull();
                return world != nullptr ? world->FindObjectOfType<T>() : nullptr;
            },
            [whenMissing]() -> Engine::Component* {
                if (whenMissing == WhenMissing::GiveNull) return nullptr;
                Engine::World* world = Engine::World::CurrentOrNull();
                if (world == nullptr) {
                    Engine::Debug::LogError("Singleton<" + TypeName::Of<T>() + ">.Instance: no running world");
                    return nullptr;
                }
                return Engine::AddComponentTo<T>(*world->CreateObject(TypeName::Of<T>()));  // records itself
            },
            [](Engine::Component&) {});
        return static_cast<T*>(found);
    }

    void Record(Engine::Component* self) { slot.Record(self); }
    void Forget(const Engine::Component* self) { slot.Forget(self); }

    /// A destroy still pending at the end of the frame already counts.
    static bool IsLive(const Engine::Component* candidate) { return IsLiveComponent(candidate); }

private:
    SingletonSlot<Engine::Component> slot;
};

}  // namespace ZendrikSDK::Others
