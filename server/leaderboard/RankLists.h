#pragma once
#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/leaderboard/ShownRow.h"
#include "server/rank/RankIndex.h"
#include "server/storage/PlayerStore.h"
#include "server/storage/ScoreStore.h"

namespace GameServer {

/// The rank index's lists as leaderboards use them. A list is loaded from
/// storage before its first use; a country's list is loaded again when a
/// country changed since it was loaded (PlayerStore::CountryVersion); a
/// fetch that meets a member storage no longer has, or one now of another
/// country, repairs the list. Storage is always written before the index, so
/// the index never ranks what storage does not hold.
class RankLists {
public:
    RankLists(RankIndex& index, ScoreStore& scores, PlayerStore& players);

    /// Loads the lists that are not loaded yet (start-up).
    void Load(const std::vector<ScoreListKey>& lists);
    /// Writes the score to storage, then moves the player in each list and,
    /// with a country, in that country's list of each; `countryVersion` was
    /// read before the player's country. Returns the entries as stored.
    std::vector<ScoreEntry> Write(const std::vector<ScoreListKey>& lists, const std::string& country,
                                  std::int64_t countryVersion, const ScoreWrite& write);
    /// The members around the player in the list (the country's list when given).
    RankWindow Window(const ScoreListKey& key, const std::optional<std::string>& country, PlayerId player,
                      std::int64_t above, std::int64_t limit);
    /// Takes out of the list the members storage no longer has (`gone`) and
    /// moves those whose country is no longer the list's (`moved`) to their own.
    void Repair(const ScoreListKey& key, const std::optional<std::string>& country, const std::vector<PlayerId>& gone,
                const std::vector<SharedShownRow>& moved);

private:
    RankIndex& index;
    ScoreStore& scores;
    PlayerStore& players;
    /// A list's load and its updates do not interleave; fetches of loaded lists share it.
    std::shared_mutex mutex;
    /// Country list name -> the CountryVersion it was loaded at (under `mutex`).
    std::unordered_map<std::string, std::int64_t> countryListVersions;

    /// `mutex` held alone.
    void EnsureLoaded(const ScoreListKey& key, const std::string& name);
    void EnsureCountryLoaded(const ScoreListKey& key, const std::string& country, const std::string& name,
                             std::int64_t version);
    /// True when the list is loaded (and a country list at `version`); `mutex` held, shared at least.
    bool CurrentLocked(const std::string& name, const std::optional<std::string>& country, std::int64_t version);
};

}  // namespace GameServer
