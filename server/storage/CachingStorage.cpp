/*
 * Answers secret look-ups and shown score rows from memory and passes the rest to the wrapped
 * storage. A cached read calls Fresh, looks under the shared lock and notes the generation; on a
 * miss it reads the storage unlocked, then takes the lock exclusively and keeps the result only if
 * the generation has not moved. Writes go to the storage first and drop the player's rows
 * afterwards. A thread-local scope lets the reads of one request share a single check for database
 * changes.
 */
#include "server/storage/CachingStorage.h"

#include <algorithm>

#include "server/rank/RankKeys.h"

namespace GameServer {
namespace {

struct ScopeState {
    // Scopes may nest: only leaving the outermost one, when the depth returns to 0, makes the
    // thread ask for the stamp again.
    int depth = 0;
    const void* synced = nullptr;  ///< the cache this request has synced already
};
thread_local ScopeState scope;

}  // namespace

CachingStorage::RequestScope::RequestScope() { ++scope.depth; }

CachingStorage::RequestScope::~RequestScope() {
    if (--scope.depth == 0) scope.synced = nullptr;
}

bool CachingStorage::Fresh() {
    if (scope.depth > 0 && scope.synced == this) return true;
    auto stamp = inner->ChangeStamp();
    // Nothing is noted in the scope here, so without a stamp each look-up asks again and goes to
    // the storage.
    if (!stamp) return false;
    Sync(*stamp);
    if (scope.depth > 0) scope.synced = this;
    return true;
}

CachingStorage::CachingStorage(std::unique_ptr<Storage> innerStorage, Limits cacheLimits)
    : inner(std::move(innerStorage)), limits(cacheLimits) {}

void CachingStorage::ForgetLocked(GameId game, PlayerId id) {
    // Raised even when nothing is kept of the player, because a read in progress may be about to
    // store the row that was just replaced.
    ++generation;
    auto it = listsOfPlayer.find(PlayerKey{game, id});
    if (it == listsOfPlayer.end()) return;
    for (std::uint32_t list : it->second) entries.Erase(EntryKey{game, id, list});
    listsOfPlayer.erase(it);
}

// The three must go together: numbers are handed out from the size of listNumbers, so after
// clearing that alone a new list could get an old number and find another list's rows.
void CachingStorage::ClearEntriesLocked() {
    entries.Clear();
    listsOfPlayer.clear();
    listNumbers.clear();
}

void CachingStorage::Forget(GameId game, PlayerId id) {
    std::unique_lock lock(mutex);
    ForgetLocked(game, id);
}

void CachingStorage::ForgetWithSecretsLocked(GameId game, PlayerId id) {
    ForgetLocked(game, id);
    // Separate from generation, so that frequent score writes do not stop a secret being read
    // meanwhile from being kept.
    ++secretGeneration;
    // Rare (a deletion, or an id seen again): a scan of the bounded map is fine.
    std::erase_if(secrets, [&](const auto& item) { return item.second.game == game && item.second.player == id; });
}

void CachingStorage::SyncLocked(std::uint64_t stamp) {
    // A stamp at or below the last one was covered by the drop made then.
    if (lastStamp && stamp <= *lastStamp) return;
    lastStamp = stamp;
    ++generation;
    ++secretGeneration;
    secrets.clear();
    ClearEntriesLocked();
}

void CachingStorage::Sync(std::uint64_t stamp) {
    {
        std::shared_lock lock(mutex);
        if (lastStamp && stamp <= *lastStamp) return;
    }
    // Another thread may have synced between the two locks, so SyncLocked compares again: if two
    // threads both bring stamp 8 after 7, the first empties the caches and the second returns.
    std::unique_lock lock(mutex);
    SyncLocked(stamp);
}

Player CachingStorage::CreatePlayer(GameId game, const NewPlayer& player) {
    Player created = inner->CreatePlayer(game, player);
    // A database may hand out the id of a player deleted beside this cache
    // (SQLite reuses the highest id): nothing kept of that one may leak.
    std::unique_lock lock(mutex);
    ForgetWithSecretsLocked(game, created.id);
    return created;
}

bool CachingStorage::RenamePlayer(GameId game, PlayerId id, const std::string& name) {
    bool found = inner->RenamePlayer(game, id, name);
    // Must follow the write: if the drop came first, a reader could fetch the old row after it and
    // keep it with an unchanged generation.
    Forget(game, id);
    return found;
}

bool CachingStorage::SetPlayerCountry(GameId game, PlayerId id, const std::string& countryCode) {
    bool found = inner->SetPlayerCountry(game, id, countryCode);
    Forget(game, id);
    return found;
}

void CachingStorage::SetPlayerAvatar(GameId game, PlayerId id, const std::string& avatarUrl) {
    inner->SetPlayerAvatar(game, id, avatarUrl);
    Forget(game, id);
}

std::optional<PlayerId> CachingStorage::FindPlayerBySecret(GameId game, const std::string& secretHash) {
    SecretKey key{game, {}};
    // Keyed hashes are all of one length; anything else is asked of storage.
    if (secretHash.size() != key.digits.size() || !Fresh()) return inner->FindPlayerBySecret(game, secretHash);
    std::memcpy(key.digits.data(), secretHash.data(), key.digits.size());
    std::uint64_t seen = 0;
    {
        std::shared_lock lock(mutex);
        auto it = secrets.find(key);
        if (it != secrets.end() && it->second.expires > Clock::now()) return it->second.player;
        seen = secretGeneration;
    }
    auto found = inner->FindPlayerBySecret(game, secretHash);
    if (!found) return found;  // an unknown secret is asked again next time: it may be registered meanwhile
    std::unique_lock lock(mutex);
    // A player was deleted or created, or the database changed, during the read: the answer is
    // returned but not kept.
    if (secretGeneration != seen) return found;
    if (secrets.size() >= limits.secrets) secrets.clear();
    secrets[key] = CachedSecret{game, *found, Clock::now() + limits.lifetime};
    return found;
}

void CachingStorage::AddPlayerSecret(GameId game, PlayerId id, const std::string& secretHash) {
    // No drop is needed, as a look-up that found nothing left nothing in the cache.
    inner->AddPlayerSecret(game, id, secretHash);
}

bool CachingStorage::DeletePlayer(GameId game, PlayerId id) {
    bool found = inner->DeletePlayer(game, id);
    std::unique_lock lock(mutex);
    ForgetWithSecretsLocked(game, id);
    return found;
}

void CachingStorage::Bind(GameId game, const std::string& provider, const std::string& accountId, PlayerId id,
                          const std::string& loginTokenHash) {
    inner->Bind(game, provider, accountId, id, loginTokenHash);
    Forget(game, id);
}

std::vector<ScoreEntry> CachingStorage::WriteScore(const std::vector<ScoreListKey>& lists, const ScoreWrite& write) {
    auto stored = inner->WriteScore(lists, write);
    // Forget works per game, not per list: one call drops the player's rows in all lists of that
    // game.
    for (const auto& list : lists) Forget(list.gameId, write.playerId);
    return stored;
}

std::vector<ScoreWithPlayer> CachingStorage::GetScoresWithPlayers(const ScoreListKey& list,
                                                                  const std::vector<PlayerId>& ids) {
    if (!Fresh()) return inner->GetScoresWithPlayers(list, ids);
    std::vector<ScoreWithPlayer> rows;
    rows.reserve(ids.size());
    // Rows come in the order of ids; players without a score are left out, so the result can be
    // shorter than ids.
    for (const auto& row : GetShownScores(list, ids))
        if (row) rows.push_back(*row);
    return rows;
}

std::vector<SharedScoreRow> CachingStorage::GetShownScores(const ScoreListKey& list, const std::vector<PlayerId>& ids) {
    if (!Fresh()) return inner->GetShownScores(list, ids);
    std::string name = RankListName(list);
    std::vector<SharedScoreRow> slots(ids.size());
    std::vector<PlayerId> missing;
    std::uint64_t seen = 0;
    {
        std::shared_lock lock(mutex);
        auto now = Clock::now();
        auto number = listNumbers.find(name);
        // A list without a number has no rows kept, so every id has to be fetched.
        if (number == listNumbers.end()) {
            missing = ids;
        } else {
            // Every slot is asked for before any is read, and every row found
            // before its count is raised (a locked add waits for its line), so
            // the misses overlap instead of queueing.
            constexpr std::size_t MAX_AHEAD = 128;
            std::size_t homes[MAX_AHEAD];
            // These pointers lead into the table and hold only while the shared lock keeps writers
            // out.
            const ShownEntryTable::Value* found[MAX_AHEAD];
            for (std::size_t first = 0; first < ids.size(); first += MAX_AHEAD) {
                std::size_t n = std::min(ids.size() - first, MAX_AHEAD);
                for (std::size_t i = 0; i < n; ++i) {
                    homes[i] = entries.Home(EntryKey{list.gameId, ids[first + i], number->second});
                    entries.Prefetch(homes[i]);
                }
                for (std::size_t i = 0; i < n; ++i) {
                    found[i] = entries.Find(EntryKey{list.gameId, ids[first + i], number->second}, homes[i]);
                    // An expired entry stays until it is filled again.
                    if (found[i] && !(found[i]->expires > now)) found[i] = nullptr;
                    if (found[i]) {
                        __builtin_prefetch(found[i]->row.get(), 1);
                        __builtin_prefetch(&found[i]->row->shown);
                    }
                }
                for (std::size_t i = 0; i < n; ++i) {
                    if (found[i]) {
                        slots[first + i] = found[i]->row;
                    } else {
                        missing.push_back(ids[first + i]);
                    }
                }
            }
        }
        // Read under the same lock as the look-ups, so a drop made after them is noticed before
        // the fetched rows are stored.
        seen = generation;
    }
    if (missing.empty()) return slots;
    auto fetched = inner->GetScoresWithPlayers(list, missing);
    std::vector<SharedScoreRow> shared;
    shared.reserve(fetched.size());
    for (auto& row : fetched) {
        // Must run before the row is moved into a const object that the cache and callers share.
        if (shownRowRenderer) shownRowRenderer(row);
        shared.push_back(std::make_shared<const ScoreWithPlayer>(std::move(row)));
    }
    {
        std::unique_lock lock(mutex);
        if (generation == seen) {
            // With a limit of 200000 and 199990 rows kept, 20 fetched rows empty the table first.
            // Replaced rows count as new here. List names are bounded too, because a list takes a
            // number even when no row was found.
            if (entries.Size() + shared.size() > limits.entries || listNumbers.size() >= limits.entries) {
                ClearEntriesLocked();
            }
            // A known name keeps its number; a new one gets the current size, so 0, then 1, and so
            // on.
            auto number = listNumbers.try_emplace(name, static_cast<std::uint32_t>(listNumbers.size())).first->second;
            auto expires = Clock::now() + limits.lifetime;
            for (const auto& row : shared) {
                EntryKey key{list.gameId, row->entry.playerId, number};
                bool added = entries.InsertOrAssign(key, ShownEntryTable::Value{row, expires});
                // Only for a new entry: refreshing an expired one would otherwise list the same
                // number twice.
                if (added) listsOfPlayer[PlayerKey{list.gameId, row->entry.playerId}].push_back(number);
            }
        }
    }
    for (const auto& row : shared) {
        // Matched by id, as the fetched rows need not follow the order of ids. The loop runs on
        // after a match, so an id asked for twice fills both slots; an id without a row keeps a
        // null slot.
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (!slots[i] && ids[i] == row->entry.playerId) slots[i] = row;
    }
    return slots;
}

}  // namespace GameServer
