#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/core/Clock.h"
#include "server/leaderboard/LeaderboardCache.h"
#include "server/leaderboard/RankLists.h"
#include "server/leaderboard/ShownRow.h"
#include "server/rank/RankIndex.h"
#include "server/storage/Storage.h"

namespace GameServer {

enum class ListKind { Global, Friends, Country };

/// A fetched window: consecutive rows of a list and the 0-based position of the first.
struct ShownWindow {
    std::int64_t start = 0;
    std::vector<SharedShownRow> rows;
};

/// The leaderboards of every game: score writes and the windows a fetch
/// shows. Every write goes to the board's three scopes: "lifetime",
/// "periodically" (the board's period) and "monthly" (UTC months), each for
/// everyone and for the player's country. Global and country windows come
/// from the rank index; a friends list is small and sorted per request.
class Leaderboards {
public:
    /// A friends list holds the player and at most this many friends (the
    /// lowest ids when the operator imported more).
    static constexpr std::size_t MAX_FRIENDS_LISTED = 1000;

    Leaderboards(Storage& storage, RankIndex& index, RequestStamp& stamp, Clock& clock);

    std::optional<Board> FindBoard(GameId game, std::int32_t number) { return cache.FindBoard(game, number); }
    /// The list a scope names at `now`; none for an unknown scope.
    static std::optional<ScoreListKey> ListFor(const Board& board, const std::string& scope,
                                               std::optional<std::int32_t> clazz, std::int64_t now);
    /// ListFor at the server's time.
    std::optional<ScoreListKey> ListFor(const Board& board, const std::string& scope,
                                        std::optional<std::int32_t> clazz) const {
        return ListFor(board, scope, clazz, clock.NowSeconds());
    }

    struct Score {
        PlayerId player = 0;
        std::optional<std::int32_t> clazz;
        std::int64_t score = 0;
        std::optional<std::string> metadata;  ///< compact JSON object text; absent: keep the stored one
        ScoreWriteMode mode = ScoreWriteMode::KeepBest;
    };
    /// Writes the score to every scope of the board; returns the lifetime
    /// entry as stored, none when the player does not exist.
    std::optional<ScoreEntry> Write(const Board& board, const Score& score);
    /// The rows around the player (`player` < 0: from the top). A country
    /// list is `country`'s, or the player's own country's when none is given.
    ShownWindow Window(const ScoreListKey& list, ListKind kind, PlayerId player,
                       const std::optional<std::string>& country, std::int64_t above, std::int64_t limit);
    /// Seconds until the board's current period ends.
    std::int64_t RemainSeconds(const Board& board) const;

    /// Loads every list a fetch can reach now into the rank index (start-up).
    void RebuildIndex();

private:
    PlayerStore& players;
    ScoreStore& scores;
    ConfigStore& config;
    Clock& clock;
    LeaderboardCache cache;
    RankLists lists;

    ShownWindow FriendsWindow(const ScoreListKey& list, PlayerId player, std::int64_t above, std::int64_t limit);
    ShownWindow IndexedWindow(const ScoreListKey& list, const std::optional<std::string>& country, PlayerId player,
                              std::int64_t above, std::int64_t limit);
};

}  // namespace GameServer
