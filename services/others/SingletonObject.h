#pragma once
#include <mutex>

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
        std::lock_guard guard(_lock);
        if (_instance == nullptr) {
            _instance = new T();
            static_cast<SingletonObject&>(*_instance).OnCreated();
        }
        return *_instance;
    }

    SingletonObject(const SingletonObject&) = delete;
    SingletonObject& operator=(const SingletonObject&) = delete;

protected:
    SingletonObject() = default;
    virtual ~SingletonObject() = default;
    /// Called once, right after the instance is made and recorded.
    virtual void OnCreated() {}

private:
    static inline T* _instance = nullptr;
    static inline std::recursive_mutex _lock;
};

}  // namespace ZendrikSDK::Others
