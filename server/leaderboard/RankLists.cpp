/*
 * Fills the rank index from the score store on demand and keeps it in step with writes. Load,
 * Write and Window first make sure that the lists they touch are loaded, under the exclusive lock;
 * Window tries the shared lock first and needs the other only when the list is not current. Plain
 * lists are loaded once and then updated in place, while country lists also carry the version they
 * were loaded at. Repair corrects single members that a fetch found to be out of place.
 */
#include "server/leaderboard/RankLists.h"

#include <spdlog/spdlog.h>

#include <mutex>

#include "server/leaderboard/RankListNames.h"

namespace GameServer {
namespace {

RankMember RankMemberOf(const ScoreEntry& entry) { return RankMember{entry.playerId, entry.score, entry.reachedAt}; }

}  // namespace

RankLists::RankLists(RankIndex& index, ScoreStore& scores, PlayerStore& players)
    : index(index), scores(scores), players(players) {}

void RankLists::EnsureLoaded(const ScoreListKey& key, const std::string& name) {
    if (index.IsLoaded(name)) return;
    std::vector<RankMember> members;
    scores.ForEachScore(key, [&](const ScoreEntry& entry) { members.push_back(RankMemberOf(entry)); });
    index.Load(name, members);
}

void RankLists::EnsureCountryLoaded(const ScoreListKey& key, const std::string& country, const std::string& name,
                                    std::int64_t version) {
    auto it = countryListVersions.find(name);
    // Any difference in version reloads: a list loaded at 4 is read again when asked for at 5. The
    // index is asked as well, because a remembered version does not prove that it still holds the
    // list.
    if (it != countryListVersions.end() && it->second == version && index.IsLoaded(name)) return;
    // Read after the version: a change in between reloads once more, never less.
    std::vector<RankMember> members;
    for (const auto& entry : scores.GetCountryScores(key, country)) members.push_back(RankMemberOf(entry));
    index.Load(name, members);
    // Names of past periods pile up here; forgetting them all only costs a reload.
    if (countryListVersions.size() > 100000) countryListVersions.clear();
    // Recorded only after the load, so a read or load that throws leaves no claim that the list is
    // at this version.
    countryListVersions[name] = version;
}

void RankLists::Load(const std::vector<ScoreListKey>& lists) {
    std::unique_lock lock(mutex);
    for (const auto& key : lists) EnsureLoaded(key, RankListName(key));
}

std::vector<ScoreEntry> RankLists::Write(const std::vector<ScoreListKey>& lists, const std::string& country,
                                         std::int64_t countryVersion, const ScoreWrite& write) {
    std::unique_lock lock(mutex);
    // Loading comes before the storage write, so the lists hold the state before it and the Upsert
    // calls below only have to move this one player.
    for (const auto& key : lists) EnsureLoaded(key, RankListName(key));
    if (!country.empty()) {
        for (const auto& key : lists) EnsureCountryLoaded(key, country, RankListName(key, country), countryVersion);
    }
    auto stored = scores.WriteScore(lists, write);
    // The index takes the entries storage returned, not the score sent in; when storage returns
    // none, no rank changes.
    for (std::size_t i = 0; i < lists.size() && i < stored.size(); ++i) {
        index.Upsert(RankListName(lists[i]), RankMemberOf(stored[i]));
        if (!country.empty()) index.Upsert(RankListName(lists[i], country), RankMemberOf(stored[i]));
    }
    return stored;
}

bool RankLists::CurrentLocked(const std::string& name, const std::optional<std::string>& country,
                              std::int64_t version) {
    if (country) {
        // Uses find, not operator[], which could insert into the map while other holders of the
        // shared lock read it.
        auto it = countryListVersions.find(name);
        if (it == countryListVersions.end() || it->second != version) return false;
    }
    return index.IsLoaded(name);
}

RankWindow RankLists::Window(const ScoreListKey& key, const std::optional<std::string>& country, PlayerId player,
                             std::int64_t above, std::int64_t limit) {
    std::string name = country ? RankListName(key, *country) : RankListName(key);
    std::int64_t version = country ? players.CountryVersion(key.gameId) : 0;
    {
        // Fetches of a loaded list read it side by side; only a load (and a
        // write) takes the index alone.
        std::shared_lock lock(mutex);
        if (CurrentLocked(name, country, version)) return index.Window(name, player, above, limit);
    }
    // The shared lock cannot be upgraded, so another thread may load the list in the gap; the
    // Ensure calls check again and then do nothing.
    std::unique_lock lock(mutex);
    if (country) {
        EnsureCountryLoaded(key, *country, name, version);
    } else {
        EnsureLoaded(key, name);
    }
    return index.Window(name, player, above, limit);
}

void RankLists::Repair(const ScoreListKey& key, const std::optional<std::string>& country,
                       const std::vector<PlayerId>& gone, const std::vector<SharedShownRow>& moved) {
    if (gone.empty() && moved.empty()) return;
    std::string name = country ? RankListName(key, *country) : RankListName(key);
    std::unique_lock lock(mutex);
    for (PlayerId id : gone) index.Remove(name, id);
    for (const auto& row : moved) {
        spdlog::info("leaderboard: player {} is no longer in the country list they were indexed in",
                     row->entry.playerId);
        index.Remove(name, row->entry.playerId);
        if (row->player.countryCode.empty()) continue;
        std::string other = RankListName(key, row->player.countryCode);
        // A list that is not loaded needs no update, as its first load reads the player from
        // storage.
        if (index.IsLoaded(other)) index.Upsert(other, RankMemberOf(row->entry));
    }
}

}  // namespace GameServer
