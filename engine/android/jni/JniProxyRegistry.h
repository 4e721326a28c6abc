#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "engine/android/AndroidBridge.h"

namespace Engine {

/// The C++ handlers behind Java proxies, by the handle their Java
/// NativeInvocationHandler carries. Process-wide, since the native method
/// Java calls is; each entry names the bridge that made it. Thread-safe.
class JniProxyRegistry {
public:
    struct Entry {
        std::shared_ptr<void> owner;  // kept alive while a call runs
        AndroidBridge::ProxyHandler handler;
    };

    static std::int64_t Add(std::shared_ptr<void> owner, AndroidBridge::ProxyHandler handler);
    static std::optional<Entry> Find(std::int64_t handle);
    static void Remove(std::int64_t handle);
    /// Forgets every handler `owner` made (its proxies then answer null).
    static void RemoveOwner(const void* owner);

private:
    static std::mutex mutex;
    static std::int64_t nextHandle;
    static std::map<std::int64_t, Entry> entries;
};

}  // namespace Engine
