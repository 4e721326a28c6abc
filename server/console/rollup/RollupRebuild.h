#pragma once
#include <cstdint>
#include <functional>
#include <optional>

#include "server/storage/SqlAccess.h"
#include "server/storage/StorageTypes.h"

namespace GameServer {

/// Empties the roll-ups (of one game, or all) and counts them again from the
/// stored event records, the records of a range of players per transaction,
/// so a long log never sits in memory, writers wait at most one batch, and
/// each player's share is taken once. Records that arrive meanwhile are
/// counted by the triggers; a record deleted while a rebuild runs may leave
/// its share behind (run it while no retention or erasure runs).
class RollupRebuild {
public:
    struct Result {
        std::int64_t records = 0;  ///< valid records counted
        std::int64_t batches = 0;
    };
    static constexpr std::int64_t PLAYERS_PER_BATCH = 250;

    /// A bulk load of one game (the synthetic seed): its records stored from
    /// now on are left to the next Run, which counts each player once instead
    /// of once per stored batch. Run ends the pause.
    static void Pause(SqlAccess& sql, GameId game);

    /// `progress` sees the records counted so far and how many there are to count.
    static Result Run(SqlAccess& sql, std::optional<GameId> game,
                      const std::function<void(std::int64_t, std::int64_t)>& progress = {});
};

}  // namespace GameServer
