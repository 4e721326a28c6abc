/*
 * Stands in for a vibrator by logging each accepted request and recording it in one process-wide,
 * mutex-guarded record that the other calls copy out or reset.
 */
#include "engine/device/Vibration.h"

#include <deque>
#include <mutex>
#include <string>

#include "engine/log/Debug.h"

namespace Engine {
namespace {

struct Record {
    std::mutex mutex;  // requests may come from any thread
    std::deque<int> requests;
    std::size_t total = 0;
};

Record& VibrationState() {
    static Record record;
    return record;
}

}  // namespace

void Vibration::Vibrate(int milliseconds) {
    if (milliseconds < 1) {
        Debug::LogWarning("Vibrate(" + std::to_string(milliseconds) + " ms) ignored: the duration must be positive");
        return;
    }
    Debug::Log("Vibrate " + std::to_string(milliseconds) + " ms (no vibrator on this platform)");
    auto& s = VibrationState();
    std::lock_guard lock(s.mutex);
    s.requests.push_back(milliseconds);
    // Drops the oldest once the limit is passed: after 257 requests the queue holds numbers 2 to
    // 257, while total still says 257.
    if (s.requests.size() > MAX_REQUESTS) s.requests.pop_front();
    ++s.total;
}

std::vector<int> Vibration::Requests() {
    auto& s = VibrationState();
    std::lock_guard lock(s.mutex);
    // The copy is built before the lock is released, so callers never touch the shared queue.
    return {s.requests.begin(), s.requests.end()};
}

void Vibration::Clear() {
    auto& s = VibrationState();
    std::lock_guard lock(s.mutex);
    s.requests.clear();
    s.total = 0;
}

nlohmann::json Vibration::Summary() {
    auto& s = VibrationState();
    std::lock_guard lock(s.mutex);
    // The count can exceed the length of the list, since total includes dropped requests.
    return {{"count", s.total}, {"requests", std::vector<int>(s.requests.begin(), s.requests.end())}};
}

}  // namespace Engine
