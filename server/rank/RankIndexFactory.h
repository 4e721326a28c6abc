#pragma once
#include <memory>
#include <string>

#include "server/core/SharedRateCounter.h"
#include "server/rank/RankIndex.h"

namespace GameServer {

/// The rank index for `redisUrl`: empty gives the in-process MemoryRankIndex;
/// "redis://HOST:PORT[/DB]" gives RedisRankIndex (hiredis). Throws
/// std::invalid_argument for anything else or when Redis support is not built.
std::unique_ptr<RankIndex> OpenRankIndex(const std::string& redisUrl, int timeoutMs = 2000);

/// The rate-limit counter several servers share: Redis for a redis:// URL, else none.
std::unique_ptr<SharedRateCounter> OpenSharedRateCounter(const std::string& redisUrl, int timeoutMs = 2000);

}  // namespace GameServer
