#pragma once
#include <mutex>

#include "services/others/SingletonSlot.h"

namespace ZendrikSDK::Others {

/// Base of plain-object singletons: `class ServerAnalytics : public
/// SingletonObject<ServerAnalytics>`. T needs a parameterless constructor
/// (it may be private with this base a friend).
///
/// The instance is made on first use, under `_lock`, and lives for the rest
/// of the process (never destroyed, so worker threads that still hold it at
/// exit are safe). The lock is recursive, so OnCreated may use Instance().
template <class T>
class SingletonObject {
public:
    /// The one instance; made, recorded and given OnCreated() on first use.
    static T& Instance() {
        return *_instance.Resolve(
            _lock, [](const T&) { return true; }, []() -> T* { return nullptr; }, [] { return new T(); },
            [](T& made) { static_cast<SingletonObject&>(made).OnCreated(); });
    }

    SingletonObject(const SingletonObject&) = delete;
    SingletonObject& operator=(const SingletonObject&) = delete;

protected:
    SingletonObject() = default;
    virtual ~SingletonObject() = default;
    /// Called once, right after the instance is made and recorded.
    virtual void OnCreated() {}

private:
    static inline SingletonSlot<T> _instance;  // kept for the process
    static inline std::recursive_mutex _lock;
};

}  // namespace ZendrikSDK::Others
