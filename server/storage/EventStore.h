#pragma once
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "server/storage/StorageTypes.h"

namespace GameServer {

/// Event-log records. Thread-safe.
class EventStore {
public:
    virtual ~EventStore() = default;

    /// Stores the records that are not stored yet (identity: game, player,
    /// contentHash), all in one transaction, and tells per record, in order,
    /// whether it was new: a record whose identity comes twice in one call is
    /// new at its first place only. The records are durable when this returns.
    virtual std::vector<bool> StoreEvents(const std::vector<EventRecord>& records) = 0;
    /// StoreEvents, counting the new records.
    std::size_t InsertEvents(const std::vector<EventRecord>& records) {
        auto added = StoreEvents(records);
        return static_cast<std::size_t>(std::count(added.begin(), added.end(), true));
    }
    /// Counts records of a game (all games when `game` is empty); `channel` empty: both.
    virtual std::int64_t CountEvents(std::optional<GameId> game, const std::string& channel, bool validOnly) = 0;
    virtual void ForEachEvent(std::optional<GameId> game, const std::string& channel,
                              const std::function<void(const EventRecord&)>& visit) = 0;
};

}  // namespace GameServer
