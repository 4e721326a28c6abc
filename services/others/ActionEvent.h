#pragma once
#include <cstddef>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace ZendrikSDK::Others {

/// An event without arguments: handlers added, removed and raised from any
/// thread. Invoke runs the handlers on the raising thread, in the order they
/// were added, outside the lock (a handler may add or remove handlers; such
/// changes apply from the next Invoke).
class ActionEvent {
public:
    using Handler = std::function<void()>;

    /// Returns an id for Remove.
    int Add(Handler handler) {
        std::lock_guard lock(mutex);
        handlers.emplace_back(nextId, std::move(handler));
        return nextId++;
    }
    void Remove(int id) {
        std::lock_guard lock(mutex);
        std::erase_if(handlers, [id](const auto& entry) { return entry.first == id; });
    }
    void Clear() {
        std::lock_guard lock(mutex);
        handlers.clear();
    }
    std::size_t Count() const {
        std::lock_guard lock(mutex);
        return handlers.size();
    }
    void Invoke() const {
        std::vector<std::pair<int, Handler>> snapshot;
        {
            std::lock_guard lock(mutex);
            snapshot = handlers;
        }
        for (const auto& entry : snapshot)
            if (entry.second) entry.second();
    }

private:
    mutable std::mutex mutex;
    std::vector<std::pair<int, Handler>> handlers;
    int nextId = 1;
};

}  // namespace ZendrikSDK::Others
