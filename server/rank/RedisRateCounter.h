#pragma once
#include <memory>
#include <mutex>
#include <vector>

#include "server/core/SharedRateCounter.h"
#include "server/rank/RedisConnection.h"

namespace GameServer {

/// Rate-limit counts in Redis: one key per name, key and minute window
/// (INCR, then EXPIRE), on a few pooled connections.
class RedisRateCounter final : public SharedRateCounter {
public:
    RedisRateCounter(const std::string& url, int timeoutMs);
    std::optional<std::int64_t> Increment(const std::string& key, int windowSeconds) override;

private:
    RedisAddress address;
    std::mutex mutex;
    std::vector<std::unique_ptr<RedisConnection>> idle;
    std::chrono::steady_clock::time_point lastWarning{};
};

}  // namespace GameServer
