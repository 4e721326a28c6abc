/*
 * Decides whether one more request under a key may pass. The shared counter is asked first; the
 * token buckets here take over when there is no counter or it gives no answer. Both ways return 0
 * or a wait in seconds, and the mutex guards the buckets.
 */
#include "server/core/RateLimiter.h"

#include <cmath>

namespace GameServer {

int RateLimiter::Acquire(const std::string& key) {
    if (perMinute <= 0) return 0;
    if (shared) {
        if (auto count = shared->Increment(name + ":" + key, 60)) {
            if (*count <= perMinute) return 0;
            auto now = std::chrono::system_clock::now().time_since_epoch();
            // The wait runs to the next whole minute of the system clock: 45 seconds into it gives
            // 15, so the result stays within 1 to 60.
            return static_cast<int>(60 - std::chrono::duration_cast<std::chrono::seconds>(now).count() % 60);
        }
    }
    return LocalAcquire(key);
}

int RateLimiter::LocalAcquire(const std::string& key) {
    auto now = std::chrono::steady_clock::now();
    double rate = perMinute / 60.0;  // tokens per second
    std::lock_guard lock(mutex);
    // Full buckets carry no information: drop them now and then so the map
    // does not grow with every address ever seen.
    if (now - lastSweep > std::chrono::minutes(2)) {
        for (auto it = buckets.begin(); it != buckets.end();) {
            double seconds = std::chrono::duration<double>(now - it->second.last).count();
            if (it->second.tokens + seconds * rate >= perMinute) {
                it = buckets.erase(it);
            } else {
                ++it;
            }
        }
        lastSweep = now;
    }
    auto [it, inserted] = buckets.try_emplace(key, Bucket{static_cast<double>(perMinute), now});
    Bucket& bucket = it->second;
    if (!inserted) {
        double seconds = std::chrono::duration<double>(now - bucket.last).count();
        bucket.tokens = std::min<double>(perMinute, bucket.tokens + seconds * rate);
        bucket.last = now;
    }
    if (bucket.tokens >= 1.0) {
        bucket.tokens -= 1.0;
        return 0;
    }
    // Time until one whole token is back, rounded up: at 30 per minute with 0.25 tokens left,
    // ceil(0.75 / 0.5) = 2.
    return static_cast<int>(std::ceil((1.0 - bucket.tokens) / rate));
}

}  // namespace GameServer
