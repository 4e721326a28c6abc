#pragma once
#include "engine/core/Component.h"
#include "services/others/ComponentSingletonSlot.h"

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
    static T* Instance() { return _instance.Instance(Slot::WhenMissing::CreateObject); }

protected:
    // A destroy still pending at the end of the frame already counts.
    static bool IsLive(const Singleton* candidate) { return Slot::IsLive(candidate); }

    Singleton() { _instance.Record(this); }
    ~Singleton() override { _instance.Forget(this); }

private:
    using Slot = ComponentSingletonSlot<T>;
    static inline Slot _instance;
};

}  // namespace ZendrikSDK::Others
