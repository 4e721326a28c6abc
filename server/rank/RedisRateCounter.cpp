/*
 * Counts hits per key in fixed time windows kept in Redis, borrowing an idle connection or opening
 * one; any standard exception on the way becomes an empty result, so callers must handle having no
 * shared count.
 */
#include "server/rank/RedisRateCounter.h"

#include <spdlog/spdlog.h>

#include <chrono>

#include "server/storage/Storage.h"

namespace GameServer {

RedisRateCounter::RedisRateCounter(const std::string& url, int timeoutMs) : address(RedisAddress::Parse(url)) {
    address.timeoutMs = timeoutMs;
}

std::optional<std::int64_t> RedisRateCounter::Increment(const std::string& key, int windowSeconds) {
    std::unique_ptr<RedisConnection> connection;
    {
        std::lock_guard lock(mutex);
        if (!idle.empty()) {
            connection = std::move(idle.back());
            idle.pop_back();
        }
    }
    try {
        if (!connection) connection = std::make_unique<RedisConnection>(address);
        auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                       .count();
        // Integer division numbers the window: with 60 seconds, times 120 to 179 all give 2, and
        // 180 starts a fresh key at 3.
        std::string name = "gameserver:rate:" + key + ":" + std::to_string(now / windowSeconds);
        // Expiry at twice the window keeps the key alive until its window ends.
        auto replies = connection->Pipeline({{"INCR", name}, {"EXPIRE", name, std::to_string(2 * windowSeconds)}});
        if (replies.empty() || replies[0].kind != RedisValue::Kind::Integer) throw StorageError("redis: INCR failed");
        std::int64_t count = replies[0].integer;
        std::lock_guard lock(mutex);
        // A connection not put back is closed when its owner goes out of scope.
        if (connection->Healthy() && idle.size() < 8) idle.push_back(std::move(connection));
        return count;
    } catch (const std::exception& error) {
        // Unwinding has already released the try block's lock, so locking again cannot deadlock.
        std::lock_guard lock(mutex);
        auto at = std::chrono::steady_clock::now();
        if (at - lastWarning > std::chrono::seconds(10)) {
            spdlog::warn("shared rate limit unavailable, counting on this server alone: {}", error.what());
            lastWarning = at;
        }
        return std::nullopt;
    }
}

}  // namespace GameServer
