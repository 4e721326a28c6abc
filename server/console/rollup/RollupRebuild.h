#pragma once
#include <cstdint>
#include <functional>
#include <optional>

#include "server/storage/SqlAccess.h"
#include "server/storage/StorageTypes.h"

namespace GameServer {

/// Empties the roll-ups (of one game, or all) and counts them again from the
/// stored event records, a batch of records per transaction, so a long log
/// never sits in memory and writers wait at most one batch. Records that
/// arrive meanwhile are counted by the triggers; a record deleted while a
/// rebuild runs may leave its share behind (run it while no retention or
/// erasure runs).
class RollupRebuild {
public:
    struct Result {
        std::int64_t records = 0;  ///< valid records counted
        std::int64_t batches = 0;
    };
    static constexpr std::int64_t BATCH = 20000;

    /// `progress` sees the highest record id done and the last one to do.
    static Result Run(SqlAccess& sql, std::optional<GameId> game,
                      const std::function<void(std::int64_t, std::int64_t)>& progress = {});
};

}  // namespace GameServer
