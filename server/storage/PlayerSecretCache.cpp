#include "server/storage/PlayerSecretCache.h"

#include <mutex>

namespace GameServer {

PlayerSecretCache::PlayerSecretCache(PlayerStore& players, RequestStamp& stamp, Limits limits)
    : players(players), stamp(stamp), limits(limits) {}

void PlayerSecretCache::Sync(std::uint64_t current) {
    // A stamp at or below the kept one was covered by the drop made then.
    std::uint64_t synced = keptStampPlusOne.load(std::memory_order_acquire);
    if (synced != 0 && current < synced) return;
    std::unique_lock lock(mutex);
    if (keptStamp && current <= *keptStamp) return;
    keptStamp = current;
    keptStampPlusOne.store(current + 1, std::memory_order_release);
    ++drops;
    kept.clear();
}

std::optional<PlayerId> PlayerSecretCache::FindPlayerBySecret(GameId game, const std::string& secretHash) {
    Key key{game, {}};
    // Keyed hashes are all of one length; anything else is asked of storage.
    auto current = stamp.Current();
    if (secretHash.size() != key.digits.size() || !current) return players.FindPlayerBySecret(game, secretHash);
    Sync(*current);
    std::memcpy(key.digits.data(), secretHash.data(), key.digits.size());
    std::uint64_t seen = 0;
    {
        std::shared_lock lock(mutex);
        auto it = kept.find(key);
        if (it != kept.end() && it->second.expires > Clock::now()) return it->second.player;
        seen = drops;
    }
    auto found = players.FindPlayerBySecret(game, secretHash);
    if (!found) return found;  // an unknown secret is asked again next time: it may be registered meanwhile
    std::unique_lock lock(mutex);
    if (drops != seen) return found;
    if (kept.size() >= limits.secrets) kept.clear();
    kept[key] = Kept{*found, Clock::now() + limits.lifetime};
    return found;
}

}  // namespace GameServer
