#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/storage/SqlAccess.h"
#include "server/storage/StorageTypes.h"

namespace GameServer {

/// Ranks of stored leaderboard entries read straight from the scores table,
/// in the order the game's leaderboards rank: higher score first, of equal
/// scores the earlier reachedAt, then the lower player id; rank 1 is the top.
/// Every read walks the rank index (scores_rank, a schema step) within one list.
class ScoreRanks {
public:
    explicit ScoreRanks(SqlAccess& sql) : sql(sql) {}

    struct Ranked {
        PlayerId playerId = 0;
        std::string name;
        std::int64_t score = 0;
        std::int64_t reachedAt = 0;  ///< microseconds since 1970 UTC
        std::int64_t rank = 0;
    };
    struct PlayerEntry {
        std::int32_t board = 0;
        std::string bucket;
        std::optional<std::int32_t> clazz;
        std::int64_t score = 0;
        std::int64_t reachedAt = 0;  ///< microseconds since 1970 UTC
        std::int64_t rank = 0;
    };

    std::int64_t Size(const ScoreListKey& list);
    /// The first `limit` entries whose player exists, ranked.
    std::vector<Ranked> Top(const ScoreListKey& list, std::int64_t limit);
    /// The player's entry in the list with its rank; none without one.
    std::optional<Ranked> RankOf(const ScoreListKey& list, PlayerId player);
    /// Every bucket the board has entries in (any class), in text order.
    std::vector<std::string> Buckets(GameId game, std::int32_t board);
    /// The classes present in one bucket of the board (none: the list
    /// without a class).
    std::vector<std::optional<std::int32_t>> Classes(GameId game, std::int32_t board, const std::string& bucket);
    /// Every entry of the player, on every board, bucket and class, ranked.
    std::vector<PlayerEntry> PlayerEntries(GameId game, PlayerId player);

    /// How an entry without a class is stored in SQLite's class_key column.
    static constexpr std::int64_t SQLITE_NO_CLASS = -(std::int64_t{1} << 40);

private:
    SqlAccess& sql;

    /// "<alias>.game_id = ? AND ... class" for one list, with its parameters appended.
    std::string ListCondition(const std::string& alias, const ScoreListKey& list, std::vector<SqlValue>& params) const;
    /// The rank of entry `s` among the entries `o` of its list.
    std::string RankExpression(bool withoutClass) const;
};

}  // namespace GameServer
