#pragma once
#include <memory>
#include <mutex>

namespace ZendrikSDK::Others {

/// Deleter of slots that do not own their instance.
struct NotOwned {
    template <class Object>
    void operator()(Object*) const noexcept {}
};

/// The lock of kinds that are used from the main thread only.
struct NoLock {
    void lock() {}
    void unlock() {}
};

/// The one mechanism under every singleton base: where the instance is
/// recorded and how it is looked up or made. Each base keeps its own slot
/// (its own static), so the kinds never share an instance.
///
/// Delete says who ends the instance: NotOwned for scene components (their
/// object does) and for plain objects (kept for the process, so worker
/// threads that still hold one at exit are safe); std::default_delete<Object>
/// for data assets, which the slot owns.
template <class Object, class Delete = NotOwned>
class SingletonSlot {
public:
    constexpr SingletonSlot() = default;
    SingletonSlot(const SingletonSlot&) = delete;
    SingletonSlot& operator=(const SingletonSlot&) = delete;

    /// Holding `lock` for the whole look-up: the recorded instance while
    /// `stillCounts(*instance)`; else the one `findExisting()` yields; else
    /// the one `make()` yields, recorded first and then given `onMade(*it)`
    /// (so onMade may ask for the instance again under a recursive lock).
    /// nullptr only when both yield nothing.
    template <class Lock, class StillCounts, class FindExisting, class Make, class OnMade>
    Object* Resolve(Lock&& lock, StillCounts stillCounts, FindExisting findExisting, Make make, OnMade onMade) {
        std::lock_guard guard(lock);
        if (instance != nullptr && stillCounts(*instance)) return instance.get();
        instance.reset(findExisting());
        if (instance == nullptr) {
            instance.reset(make());
            if (instance != nullptr) onMade(*instance);
        }
        return instance.get();
    }

    /// Records `object` as the instance (the latest one wins).
    void Record(Object* object) { instance.reset(object); }
    /// Forgets `object` if it is the recorded instance.
    void Forget(const Object* object) {
        if (instance.get() == object) instance.release();
    }

private:
    std::unique_ptr<Object, Delete> instance;
};

}  // namespace ZendrikSDK::Others
