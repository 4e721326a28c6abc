#pragma once
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "server/core/SharedRateCounter.h"

namespace GameServer {

/// A token bucket per key: `perMinute` requests a minute, bursts up to the
/// same number. 0 means unlimited. With a shared counter (Redis) the limit is
/// counted across every server, in windows of a minute; while the counter
/// cannot answer, each server counts on its own.
class RateLimiter {
public:
    explicit RateLimiter(int perMinute, SharedRateCounter* shared = nullptr, std::string name = "")
        : perMinute(perMinute), shared(shared), name(std::move(name)) {}
    /// 0 when allowed, else the seconds to wait (for Retry-After).
    int Acquire(const std::string& key);

private:
    struct Bucket {
        double tokens = 0;
        std::chrono::steady_clock::time_point last;
    };
    int perMinute;
    SharedRateCounter* shared;
    std::string name;
    int LocalAcquire(const std::string& key);
    std::mutex mutex;
    std::unordered_map<std::string, Bucket> buckets;
    std::chrono::steady_clock::time_point lastSweep = std::chrono::steady_clock::now();
};

}  // namespace GameServer
