#include "server/leaderboard/Leaderboards.h"

#include <algorithm>
#include <map>

#include "server/rank/OrderStatisticTree.h"

namespace GameServer {
namespace {

bool EntryBefore(const ScoreEntry& a, const ScoreEntry& b) {
    return OrderStatisticTree::Before(RankMember{a.playerId, a.score, a.reachedAt},
                                      RankMember{b.playerId, b.score, b.reachedAt});
}

}  // namespace

Leaderboards::Leaderboards(Storage& storage, RankIndex& index, RequestStamp& stamp, Clock& clock)
    : players(storage),
      scores(storage),
      config(storage),
      clock(clock),
      cache(storage, storage, stamp),
      lists(index, storage, storage) {}

std::optional<ScoreListKey> Leaderboards::ListFor(const Board& board, const std::string& scope,
                                                  std::optional<std::int32_t> clazz, std::int64_t now) {
    std::string bucket;
    if (scope == "lifetime") {
        bucket = "lifetime";
    } else if (scope == "periodically") {
        bucket = Periods::PeriodBucket(now, board.periodAnchor, board.periodSeconds);
    } else if (scope == "monthly") {
        bucket = Periods::MonthBucket(now);
    } else {
        return std::nullopt;
    }
    return ScoreListKey{board.gameId, board.number, bucket, clazz};
}

void Leaderboards::RebuildIndex() {
    std::int64_t now = clock.NowSeconds();
    std::map<std::pair<GameId, std::int32_t>, std::optional<Board>> boards;
    std::vector<ScoreListKey> current;
    for (const auto& key : scores.ListScoreLists()) {
        // Past periods and months are never read again: only the lists a
        // fetch can reach now are loaded.
        auto& board = boards[{key.gameId, key.board}];
        if (!board) board = config.FindBoard(key.gameId, key.board);
        if (!board) continue;
        if (key.bucket == "lifetime" || key.bucket == Periods::MonthBucket(now) ||
            key.bucket == Periods::PeriodBucket(now, board->periodAnchor, board->periodSeconds))
            current.push_back(key);
    }
    lists.Load(current);
}

std::optional<ScoreEntry> Leaderboards::Write(const Board& board, const Score& score) {
    // Read before the player's country: a change after this read leaves the
    // version behind, so the country list this write lands in is reloaded by
    // its next use.
    std::int64_t countryVersion = players.CountryVersion(board.gameId);
    auto self = players.GetPlayer(board.gameId, score.player);
    if (!self) return std::nullopt;
    std::int64_t now = clock.NowSeconds();
    std::vector<ScoreListKey> keys;
    for (const char* scope : {"lifetime", "periodically", "monthly"})
        keys.push_back(*ListFor(board, scope, score.clazz, now));
    ScoreWrite write{score.player, score.clazz, score.score, score.metadata, score.mode, clock.NowMicros()};
    auto stored = lists.Write(keys, self->countryCode, countryVersion, write);
    if (stored.empty()) return ScoreEntry{score.player, score.clazz, score.score, score.metadata.value_or(""), 0};
    return stored.front();
}

ShownWindow Leaderboards::Window(const ScoreListKey& list, ListKind kind, PlayerId player,
                                 const std::optional<std::string>& country, std::int64_t above, std::int64_t limit) {
    if (kind == ListKind::Friends) {
        if (player < 0) return {};
        return FriendsWindow(list, player, above, limit);
    }
    if (kind == ListKind::Global) return IndexedWindow(list, std::nullopt, player, above, limit);
    std::string code = country.value_or("");
    if (!country && player >= 0) {
        if (auto self = players.GetPlayer(list.gameId, player)) code = self->countryCode;
    }
    if (code.empty()) return {};
    return IndexedWindow(list, code, player, above, limit);
}

ShownWindow Leaderboards::FriendsWindow(const ScoreListKey& list, PlayerId player, std::int64_t above,
                                        std::int64_t limit) {
    // Small by construction (MAX_FRIENDS_LISTED): read and sorted per request.
    auto members = players.GetFriendsUpTo(list.gameId, player, MAX_FRIENDS_LISTED);
    members.push_back(player);
    auto entries = scores.GetScores(list, members);
    std::sort(entries.begin(), entries.end(), EntryBefore);
    ShownWindow window;
    auto it = std::find_if(entries.begin(), entries.end(), [&](const ScoreEntry& e) { return e.playerId == player; });
    if (it != entries.end()) window.start = std::max<std::int64_t>(0, (it - entries.begin()) - above);
    auto first = entries.begin() + std::min<std::int64_t>(window.start, static_cast<std::int64_t>(entries.size()));
    auto last = first + std::min<std::int64_t>(limit, entries.end() - first);
    std::vector<PlayerId> ids;
    for (auto entry = first; entry != last; ++entry) ids.push_back(entry->playerId);
    auto found = players.GetPlayers(list.gameId, ids);
    for (auto entry = first; entry != last; ++entry) {
        auto shown = found.find(entry->playerId);
        Player unknown{};
        unknown.id = entry->playerId;
        window.rows.push_back(std::make_shared<const ShownRow>(*entry, shown != found.end() ? shown->second : unknown));
    }
    return window;
}

ShownWindow Leaderboards::IndexedWindow(const ScoreListKey& list, const std::optional<std::string>& country,
                                        PlayerId player, std::int64_t above, std::int64_t limit) {
    auto ranked = lists.Window(list, country, player, above, limit);
    std::vector<PlayerId> ids;
    ids.reserve(ranked.members.size());
    for (const auto& member : ranked.members) ids.push_back(member.playerId);
    // Metadata and names come from storage; a member whose entry is gone
    // (player deleted by the operator meanwhile) is left out, and so is one
    // whose country is no longer the list's (changed by the operator): both
    // are repaired in the index.
    auto rows = cache.ShownRows(list, ids);
    // A kept row whose score is not the index's was kept before a write of
    // another server that this one has not heard of yet (the index is shared
    // and written after storage): read it again, so no score shown is older
    // than one the player was already told was stored.
    std::vector<std::size_t> behind;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& member = ranked.members[i];
        if (rows[i] && (rows[i]->entry.score != member.score || rows[i]->entry.reachedAt != member.reachedAt))
            behind.push_back(i);
    }
    if (!behind.empty()) {
        std::vector<PlayerId> again;
        for (std::size_t i : behind) again.push_back(ids[i]);
        auto fresh = cache.FreshRows(list, again);
        for (std::size_t k = 0; k < behind.size(); ++k) rows[behind[k]] = fresh[k];
    }
    ShownWindow window;
    window.start = ranked.start;
    window.rows.reserve(rows.size());
    std::vector<PlayerId> gone;
    std::vector<SharedShownRow> moved;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto& row = rows[i];
        if (!row) {
            gone.push_back(ids[i]);
        } else if (country && row->player.countryCode != *country) {
            moved.push_back(std::move(row));
        } else {
            window.rows.push_back(std::move(row));
        }
    }
    lists.Repair(list, country, gone, moved);
    return window;
}

std::int64_t Leaderboards::RemainSeconds(const Board& board) const {
    std::int64_t now = clock.NowSeconds();
    std::int64_t end = Periods::PeriodStart(now, board.periodAnchor, board.periodSeconds) + board.periodSeconds;
    return end - now;
}

}  // namespace GameServer
