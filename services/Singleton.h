#pragma once
#include "engine/core/Component.h"
#include "services/others/ComponentSingletonSlot.h"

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
    static T* Instance() { return m_Instance.Instance(Slot::WhenMissing::GiveNull); }

protected:
    // A destroy still pending at the end of the frame already counts.
    static bool IsLive(const Singleton* candidate) { return Slot::IsLive(candidate); }

    Singleton() { m_Instance.Record(this); }
    ~Singleton() override { m_Instance.Forget(this); }

private:
    using Slot = Others::ComponentSingletonSlot<T>;
    static inline Slot m_Instance;
};

}  // namespace ZendrikSDK
