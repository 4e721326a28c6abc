#pragma once
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace GameServer {

/// A token bucket per key: `perMinute` requests a minute, bursts up to the
/// same number. 0 means unlimited.
class RateLimiter {
public:
    explicit RateLimiter(int perMinute) : perMinute(perMinute) {}
    /// 0 when allowed, else the seconds to wait (for Retry-After).
    int Acquire(const std::string& key);

private:
    struct Bucket {
        double tokens = 0;
        std::chrono::steady_clock::time_point last;
    };
    int perMinute;
    std::mutex mutex;
    std::unordered_map<std::string, Bucket> buckets;
    std::chrono::steady_clock::time_point lastSweep = std::chrono::steady_clock::now();
};

}  // namespace GameServer
