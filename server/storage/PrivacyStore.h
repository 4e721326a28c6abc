#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "server/storage/StorageTypes.h"

namespace GameServer {

/// A player as registered, with what the registration carried.
struct PlayerProfile {
    Player player;
    std::string advertisingId;
    std::string deviceJson;      ///< the registration's device facts, a compact JSON object
    std::int64_t createdAt = 0;  ///< seconds since 1970 UTC
};

/// One account bound to a player (never the login token).
struct PlayerBinding {
    std::string provider;
    std::string accountId;
};

/// One of a player's entries with the list it stands in.
struct PlayerScore {
    std::int32_t board = 0;
    std::string bucket;
    ScoreEntry entry;
};

/// A deletion as recorded: who and when, nothing personal.
struct DeletionRecord {
    GameId gameId = 0;
    PlayerId playerId = 0;
    std::int64_t deletedAt = 0;  ///< seconds since 1970 UTC
};

/// What the player's own data requests need: everything held about one
/// player, read aggregate by aggregate; deletions that leave a record behind
/// (so a restored backup can be cleaned again); and the removal of old event
/// records. Thread-safe; every write is one transaction.
class PrivacyStore {
public:
    virtual ~PrivacyStore() = default;

    virtual std::optional<PlayerProfile> GetPlayerProfile(GameId game, PlayerId id) = 0;
    virtual std::vector<PlayerBinding> GetPlayerBindings(GameId game, PlayerId id) = 0;
    /// The player's entries in every list, by board, bucket and class.
    virtual std::vector<PlayerScore> GetPlayerScores(GameId game, PlayerId id) = 0;
    /// The player's event records, oldest first, from after record `afterId`,
    /// at most `limit` of them; returns the id of the last one visited (or
    /// `afterId` when none was). Each call is a short read: a long history is
    /// read in pages without holding the database.
    virtual std::int64_t ForPlayerEvents(GameId game, PlayerId id, std::int64_t afterId, std::size_t limit,
                                         const std::function<void(const EventRecord&)>& visit) = 0;

    /// Removes the player's row and every row of theirs in every table (event
    /// records included, also where a partial restore left them without the
    /// player's row), in one transaction, and with `recordAt` records the
    /// deletion at that time. How many rows went, the player's own included.
    virtual std::size_t ErasePlayer(GameId game, PlayerId id, std::optional<std::int64_t> recordAt) = 0;
    virtual std::vector<DeletionRecord> ListDeletions() = 0;

    /// Removes at most `limit` event records received before `cutoff`
    /// (seconds since 1970 UTC), oldest first, in one short transaction;
    /// how many went. nullopt when another server is removing at the moment.
    virtual std::optional<std::size_t> PurgeEventsBefore(std::int64_t cutoff, std::size_t limit) = 0;
};

}  // namespace GameServer
