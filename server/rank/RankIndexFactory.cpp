/*
 * Turns one URL setting into the objects behind the rank index and the shared rate counter, with a
 * build option deciding whether the Redis classes exist at all.
 */
#include "server/rank/RankIndexFactory.h"

#include <stdexcept>

#include "server/rank/MemoryRankIndex.h"
#ifdef GAMESERVER_WITH_REDIS
#include "server/rank/RedisRankIndex.h"
#include "server/rank/RedisRateCounter.h"
#endif

namespace GameServer {

// With Redis built in, the constructor connects at once, so an unreachable server throws
// StorageError from here.
std::unique_ptr<RankIndex> OpenRankIndex(const std::string& redisUrl, int timeoutMs) {
    if (redisUrl.empty()) return std::make_unique<MemoryRankIndex>();
    if (redisUrl.starts_with("redis://")) {
#ifdef GAMESERVER_WITH_REDIS
        // Hook for the shared index: several servers on one PostgreSQL share it.
        return std::make_unique<RedisRankIndex>(redisUrl, "gameserver:rank:", timeoutMs);
#else
        (void)timeoutMs;
        throw std::invalid_argument("this gameserver was built without Redis support (hiredis)");
#endif
    }
    throw std::invalid_argument("unknown rank index URL (use redis://HOST:PORT)");
}

std::unique_ptr<SharedRateCounter> OpenSharedRateCounter(const std::string& redisUrl, int timeoutMs) {
#ifdef GAMESERVER_WITH_REDIS
    if (redisUrl.starts_with("redis://")) return std::make_unique<RedisRateCounter>(redisUrl, timeoutMs);
#else
    (void)timeoutMs;
#endif
    (void)redisUrl;
    // Null, not an exception, answers an empty or other URL, so callers must check for it.
    return nullptr;
}

}  // namespace GameServer
