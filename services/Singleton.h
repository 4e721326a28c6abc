#pragma once
#include "engine/core/Component.h"
#include "engine/core/World.h"

namespace ZendrikSDK {

/// Base of scene components with one live instance reached through
/// Instance(): `class GameServices : public ZendrikSDK::Singleton<GameServices>`.
/// A T records itself when it is created (the latest one wins) and forgets
/// itself when destroyed. Main thread.
template <class T>
class Singleton : public Engine::Component {
public:
    /// The recorded T while it lives; otherwise the first shown T among the
    /// current World's objects (then recorded); nullptr when there is none.
    static T* Instance() {
        if (IsLive(m_Instance)) return static_cast<T*>(m_Instance);
        m_Instance = nullptr;
        if (Engine::World* world = Engine::World::CurrentOrNull()) m_Instance = world->FindObjectOfType<T>();
        return static_cast<T*>(m_Instance);
    }

protected:
    // A destroy still pending at the end of the frame already counts.
    static bool IsLive(const Singleton* candidate) {
        return candidate != nullptr && !candidate->IsDestroyed() &&
               (candidate->gameObject == nullptr || !candidate->gameObject->IsDestroyed());
    }

    Singleton() { m_Instance = this; }
    ~Singleton() override {
        if (m_Instance == this) m_Instance = nullptr;
    }

private:
    static inline Singleton* m_Instance = nullptr;
};

}  // namespace ZendrikSDK
