#include "engine/android/jni/JniProxyRegistry.h"

#include <utility>

namespace Engine {

std::mutex JniProxyRegistry::mutex;
std::int64_t JniProxyRegistry::nextHandle = 1;
std::map<std::int64_t, JniProxyRegistry::Entry> JniProxyRegistry::entries;

std::int64_t JniProxyRegistry::Add(std::shared_ptr<void> owner, AndroidBridge::ProxyHandler handler) {
    std::lock_guard lock(mutex);
    const std::int64_t handle = nextHandle++;
    entries[handle] = Entry{std::move(owner), std::move(handler)};
    return handle;
}

std::optional<JniProxyRegistry::Entry> JniProxyRegistry::Find(std::int64_t handle) {
    std::lock_guard lock(mutex);
    const auto found = entries.find(handle);
    if (found == entries.end()) return std::nullopt;
    return found->second;
}

void JniProxyRegistry::Remove(std::int64_t handle) {
    std::lock_guard lock(mutex);
    entries.erase(handle);
}

void JniProxyRegistry::RemoveOwner(const void* owner) {
    std::lock_guard lock(mutex);
    for (auto it = entries.begin(); it != entries.end();) {
        it = it->second.owner.get() == owner ? entries.erase(it) : std::next(it);
    }
}

}  // namespace Engine
