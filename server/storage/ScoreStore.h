#pragma once
#include <functional>
#include <vector>

#include "server/storage/StorageTypes.h"

namespace GameServer {

/// The ranked lists' entries. Thread-safe; every write is one transaction.
/// Players' display data is read beside the entries (GetScoresWithPlayers)
/// so a fetch needs one round trip.
class ScoreStore {
public:
    virtual ~ScoreStore() = default;

    /// Applies one write to each list (all in one transaction) and returns,
    /// per list in the same order, the entry as stored afterwards. With
    /// KeepBest a lower or equal score changes nothing (its reachedAt stays);
    /// a changed score takes `now` as its reachedAt.
    virtual std::vector<ScoreEntry> WriteScore(const std::vector<ScoreListKey>& lists, const ScoreWrite& write) = 0;
    /// Entries of the given players in one list; players without one are left out.
    virtual std::vector<ScoreEntry> GetScores(const ScoreListKey& list, const std::vector<PlayerId>& players) = 0;
    /// GetScores with each entry's player (name, avatar, country), in one
    /// round trip; entries of missing players are left out.
    virtual std::vector<ScoreWithPlayer> GetScoresWithPlayers(const ScoreListKey& list,
                                                              const std::vector<PlayerId>& players) = 0;
    /// Entries of the players of a country in one list, any order.
    virtual std::vector<ScoreEntry> GetCountryScores(const ScoreListKey& list, const std::string& countryCode) = 0;
    /// Streams every entry of a list (to rebuild a rank index).
    virtual void ForEachScore(const ScoreListKey& list, const std::function<void(const ScoreEntry&)>& visit) = 0;
    /// Every list that has entries (to rebuild a rank index at start).
    virtual std::vector<ScoreListKey> ListScoreLists() = 0;
};

}  // namespace GameServer
