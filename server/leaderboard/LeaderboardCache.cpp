/*
 * Answers lookups of boards and shown rows from memory, and reads the stores for what is lacking
 * or expired. A lookup first calls Sync, which empties everything once the storage's stamp has
 * moved on, then searches under the shared lock. The stores are read with no lock held, so a slow
 * read blocks no other lookup, and the result is kept under the exclusive lock. The drop count
 * noted before the read decides whether it may be kept.
 */
#include "server/leaderboard/LeaderboardCache.h"

#include <algorithm>
#include <mutex>

#include "server/leaderboard/RankListNames.h"

namespace GameServer {

LeaderboardCache::LeaderboardCache(ConfigStore& config, ScoreStore& scores, RequestStamp& stamp, Limits limits)
    : config(config), scores(scores), stamp(stamp), limits(limits) {}

std::optional<std::uint64_t> LeaderboardCache::Sync() {
    auto current = stamp.Current();
    if (!current) return current;
    // A stamp at or below the kept one was covered by the drop made then.
    std::uint64_t synced = keptStampPlusOne.load(std::memory_order_acquire);
    // With stamp 7 kept the atomic holds 8: a current stamp of 7 returns here without the lock,
    // while 8 goes on to drop.
    if (synced != 0 && *current < synced) return current;
    std::unique_lock lock(mutex);
    // Checked again under the lock, since another thread may have dropped for this stamp or a
    // later one meanwhile; a second drop would lose what was refilled since.
    if (keptStamp && *current <= *keptStamp) return current;
    keptStamp = current;
    // A thread that sees the new value before the emptying below still cannot reach old entries:
    // lookups need the mutex, which is held until this returns.
    keptStampPlusOne.store(*current + 1, std::memory_order_release);
    ++drops;
    boards.clear();
    entries.Clear();
    listNumbers.clear();
    return current;
}

std::optional<Board> LeaderboardCache::FindBoard(GameId game, std::int32_t number) {
    Sync();
    auto key = std::make_pair(game, number);
    std::uint64_t seen = 0;
    {
        std::shared_lock lock(mutex);
        auto it = boards.find(key);
        if (it != boards.end() && it->second.expires > Clock::now()) return it->second.board;
        seen = drops;
    }
    auto board = config.FindBoard(game, number);
    if (!board) return board;
    std::unique_lock lock(mutex);
    if (drops != seen) return board;
    if (boards.size() > 10000) boards.clear();
    boards[key] = KeptBoard{*board, Clock::now() + limits.boardLifetime};
    return board;
}

std::vector<SharedShownRow> LeaderboardCache::ReadRows(const ScoreListKey& list, const std::vector<PlayerId>& ids) {
    std::vector<SharedShownRow> slots(ids.size());
    for (auto& row : scores.GetScoresWithPlayers(list, ids)) {
        auto shared = std::make_shared<const ShownRow>(std::move(row.entry), std::move(row.player));
        // Runs through all ids so that a repeated one is filled everywhere: ids 5, 9, 5 put one
        // shared row in slots 0 and 2.
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (!slots[i] && ids[i] == shared->entry.playerId) slots[i] = shared;
    }
    return slots;
}

void LeaderboardCache::Keep(const ScoreListKey& list, const std::string& name, const std::vector<SharedShownRow>& rows,
                            std::uint64_t seen) {
    std::unique_lock lock(mutex);
    if (drops != seen) return;
    if (entries.Size() + rows.size() > limits.entries || listNumbers.size() >= limits.entries) {
        // Both are emptied because numbering restarts at 0: a row left under an old number would
        // be served for whichever list gets that number next. With a limit of 200000, 199950 rows
        // held and 100 arriving end up here.
        entries.Clear();
        listNumbers.clear();
    }
    auto number = listNumbers.try_emplace(name, static_cast<std::uint32_t>(listNumbers.size())).first->second;
    auto expires = Clock::now() + limits.lifetime;
    for (const auto& row : rows) {
        if (row) entries.InsertOrAssign(EntryKey{list.gameId, row->entry.playerId, number}, {row, expires});
    }
}

std::vector<SharedShownRow> LeaderboardCache::FreshRows(const ScoreListKey& list, const std::vector<PlayerId>& ids) {
    if (!Sync()) return ReadRows(list, ids);
    std::uint64_t seen = 0;
    {
        std::shared_lock lock(mutex);
        seen = drops;
    }
    auto fetched = ReadRows(list, ids);
    Keep(list, RankListName(list), fetched, seen);
    return fetched;
}

std::vector<SharedShownRow> LeaderboardCache::ShownRows(const ScoreListKey& list, const std::vector<PlayerId>& ids) {
    if (!Sync()) return ReadRows(list, ids);
    std::string name = RankListName(list);
    std::vector<SharedShownRow> slots(ids.size());
    std::vector<PlayerId> missing;
    std::uint64_t seen = 0;
    {
        std::shared_lock lock(mutex);
        auto now = Clock::now();
        auto number = listNumbers.find(name);
        if (number == listNumbers.end()) {
            missing = ids;
        } else {
            // Every slot is asked for before any is read, and every row found
            // before its count is raised (a locked add waits for its line), so
            // the misses overlap instead of queueing.
            constexpr std::size_t MAX_AHEAD = 128;
            std::size_t homes[MAX_AHEAD];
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
                        // Copying the shared pointer keeps the row alive after the lock is
                        // released, even if the table is emptied; `found` points into the table
                        // and is good only under the lock.
                        slots[first + i] = found[i]->row;
                    } else {
                        missing.push_back(ids[first + i]);
                    }
                }
            }
        }
        seen = drops;
    }
    if (missing.empty()) return slots;
    auto fetched = ReadRows(list, missing);
    Keep(list, name, fetched, seen);
    // `next` moves on for null results too, which keeps the sequences aligned: ids 4, 7, 9 with
    // only 7 kept fetch 4 and 9, which go to slots 0 and 2.
    std::size_t next = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (slots[i]) continue;
        // `missing` lists the empty slots' ids in order.
        slots[i] = fetched[next++];
    }
    return slots;
}

}  // namespace GameServer
