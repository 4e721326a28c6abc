#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/log/Debug.h"
#include "services/others/TypeName.h"

namespace ZendrikSDK::Others {

/// Base of scene components that exist on demand: Instance() finds the live
/// T, or makes one on a new object named after T. A T records itself when it
/// is created (the latest one wins) and forgets itself when destroyed.
/// Main thread.
template <class T>
class Singleton : public Engine::Component {
public:
    /// The recorded T; else the first shown T among the current World's
    /// objects; else a T added to a new empty object. nullptr (with a log
    /// line) only when there is no World to look in.
    static T* Instance() {
        if (IsLive(_instance)) return static_cast<T*>(_instance);
        _instance = nullptr;
        Engine::World* world = Engine::World::CurrentOrNull();
        if (world == nullptr) {
            Engine::Debug::LogError("Singleton<" + TypeName::Of<T>() + ">.Instance: no running world");
            return nullptr;
        }
        if (T* found = world->FindObjectOfType<T>()) {
            _instance = found;
        } else {
            const std::string name = TypeName::Of<T>();
            Engine::GameObject* holder = world->CreateObject(name);
            holder->AddComponent<T>();  // records itself
        }
        return static_cast<T*>(_instance);
    }

protected:
    // A destroy still pending at the end of the frame already counts.
    static bool IsLive(const Singleton* candidate) {
        return candidate != nullptr && !candidate->IsDestroyed() &&
               (candidate->gameObject == nullptr || !candidate->gameObject->IsDestroyed());
    }

    Singleton() { _instance = this; }
    ~Singleton() override {
        if (_instance == this) _instance = nullptr;
    }

private:
    static inline Singleton* _instance = nullptr;
};

}  // namespace ZendrikSDK::Others
