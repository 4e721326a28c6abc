#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/leaderboard/ShownEntryTable.h"
#include "server/leaderboard/ShownRow.h"
#include "server/storage/ConfigStore.h"
#include "server/storage/RequestStamp.h"
#include "server/storage/ScoreStore.h"

namespace GameServer {

/// What leaderboard requests read again and again, kept in memory: boards'
/// settings and the rows a fetch shows (each entry with its player's name,
/// avatar and country), so a fetch of a warm window touches no database.
///
/// One rule decides what may be served: a kept value was read at some
/// change stamp of the storage, and is served only while that stamp is
/// still the storage's and its lifetime has not run out. Any commit (this
/// server's own writes, the admin tool deleting a player) moves the stamp and
/// so drops everything at the next look. Rows are kept only where the
/// storage has a stamp; boards, which only the operator changes, are also
/// kept where it has none, for their lifetime. Only found things are kept,
/// never "not found". The rows are bounded: when full they are emptied.
class LeaderboardCache {
public:
    struct Limits {
        std::size_t entries = 200000;               ///< shown rows
        std::chrono::milliseconds lifetime{60000};  ///< a bound only: a change drops rows at once
        std::chrono::milliseconds boardLifetime{5000};
    };

    LeaderboardCache(ConfigStore& config, ScoreStore& scores, RequestStamp& stamp, Limits limits);
    LeaderboardCache(ConfigStore& config, ScoreStore& scores, RequestStamp& stamp)
        : LeaderboardCache(config, scores, stamp, Limits{}) {}

    std::optional<Board> FindBoard(GameId game, std::int32_t number);
    /// The shown rows of a list, one slot per id in `ids` (null where the id
    /// has no entry or no player).
    std::vector<SharedShownRow> ShownRows(const ScoreListKey& list, const std::vector<PlayerId>& ids);
    /// ShownRows read from storage now, whatever is kept, and kept in place
    /// of what was (for rows found older than the rank index says).
    std::vector<SharedShownRow> FreshRows(const ScoreListKey& list, const std::vector<PlayerId>& ids);

private:
    using Clock = std::chrono::steady_clock;
    using EntryKey = ShownEntryTable::Key;
    struct KeptBoard {
        Board board;
        Clock::time_point expires;
    };

    ConfigStore& config;
    ScoreStore& scores;
    RequestStamp& stamp;
    Limits limits;
    std::shared_mutex mutex;                 ///< hits take it shared
    std::optional<std::uint64_t> keptStamp;  ///< the stamp everything kept was read at
    /// keptStamp + 1 (0: none), read without the lock on every look.
    std::atomic<std::uint64_t> keptStampPlusOne{0};
    /// Counts the drops: a value read from storage is kept only if no drop
    /// happened while it was read, so a read racing a write never brings back
    /// what the write replaced.
    std::uint64_t drops = 0;
    std::map<std::pair<GameId, std::int32_t>, KeptBoard> boards;
    /// One flat table of shown rows (a fetch's lookup is one probe each) and
    /// the number standing for each list name; emptied together.
    ShownEntryTable entries;
    std::unordered_map<std::string, std::uint32_t> listNumbers;

    /// The storage's stamp, dropping everything when it moved past the kept one.
    std::optional<std::uint64_t> Sync();
    /// Rows read from storage, in the slots of `ids`.
    std::vector<SharedShownRow> ReadRows(const ScoreListKey& list, const std::vector<PlayerId>& ids);
    /// Keeps rows read from storage, unless a drop happened since `seen`.
    void Keep(const ScoreListKey& list, const std::string& name, const std::vector<SharedShownRow>& rows,
              std::uint64_t seen);
};

}  // namespace GameServer
