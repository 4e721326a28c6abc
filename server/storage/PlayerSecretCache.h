#pragma once
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "server/storage/PlayerStore.h"
#include "server/storage/RequestStamp.h"

namespace GameServer {

/// Secret hash → player, kept in memory for the authentication every player
/// request starts with. What is kept is served only while the storage's
/// change stamp stays where it was when it was read (any commit, by this
/// server or by anyone beside it, drops it all), and at most `lifetime`.
/// Without a stamp nothing is kept. Only found secrets are kept, never "not
/// found", so a new secret is seen at once.
class PlayerSecretCache {
public:
    struct Limits {
        std::size_t secrets = 200000;               ///< when full it is emptied
        std::chrono::milliseconds lifetime{60000};  ///< a bound only: a change empties it at once
    };

    PlayerSecretCache(PlayerStore& players, RequestStamp& stamp, Limits limits);
    PlayerSecretCache(PlayerStore& players, RequestStamp& stamp) : PlayerSecretCache(players, stamp, Limits{}) {}

    std::optional<PlayerId> FindPlayerBySecret(GameId game, const std::string& secretHash);

private:
    using Clock = std::chrono::steady_clock;
    /// A secret's keyed hash (hex) in place, so a look-up compares without
    /// following a pointer; its digits are already as good as a hash.
    struct Key {
        GameId game = 0;
        std::array<char, 64> digits{};
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const noexcept {
            std::uint64_t a = 0;
            std::uint64_t b = 0;
            std::memcpy(&a, key.digits.data(), 8);
            std::memcpy(&b, key.digits.data() + 8, 8);
            return static_cast<std::size_t>(
                (a ^ (b * 0x9E3779B97F4A7C15ull) ^ static_cast<std::uint64_t>(key.game)) * 0xC2B2AE3D27D4EB4Full >> 7);
        }
    };
    struct Kept {
        PlayerId player = 0;
        Clock::time_point expires;
    };

    PlayerStore& players;
    RequestStamp& stamp;
    Limits limits;
    std::shared_mutex mutex;  ///< hits take it shared
    std::unordered_map<Key, Kept, KeyHash> kept;
    std::optional<std::uint64_t> keptStamp;  ///< the stamp everything kept was read at
    /// keptStamp + 1 (0: none), read without the lock on every look.
    std::atomic<std::uint64_t> keptStampPlusOne{0};
    /// Counts the drops: a value read from storage is kept only if no drop
    /// happened while it was read.
    std::uint64_t drops = 0;

    /// Drops everything when the stamp moved past the one kept things were read at.
    void Sync(std::uint64_t current);
};

}  // namespace GameServer
