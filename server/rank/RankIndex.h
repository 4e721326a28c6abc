#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace GameServer {

/// One member of a ranked list. Order: higher score first; of equal scores
/// the earlier reachedAt first; then the lower player id.
struct RankMember {
    std::int64_t playerId = 0;
    std::int64_t score = 0;
    std::int64_t reachedAt = 0;  ///< microseconds since 1970 UTC
};

/// Consecutive members of a list and the 0-based position of the first.
struct RankWindow {
    std::int64_t start = 0;
    std::vector<RankMember> members;
};

/// Order-statistic index over ranked lists named by text keys. Every
/// operation is O(log n) in the list's size. Thread-safe.
///
/// A list is "loaded" once its members were handed over with Load (rebuilt
/// from storage); the server calls Load before the first other use of a list
/// in its lifetime when IsLoaded says false. An index that persists on its
/// own (Redis) may answer true for a list it already holds.
class RankIndex {
public:
    virtual ~RankIndex() = default;

    virtual bool IsLoaded(const std::string& list) = 0;
    /// Replaces the list's members with `members` and marks it loaded.
    virtual void Load(const std::string& list, const std::vector<RankMember>& members) = 0;
    /// Inserts or moves one member.
    virtual void Upsert(const std::string& list, const RankMember& member) = 0;
    virtual void Remove(const std::string& list, std::int64_t playerId) = 0;
    /// 0-based position of the player, none when not in the list.
    virtual std::optional<std::int64_t> Rank(const std::string& list, std::int64_t playerId) = 0;
    /// Members at positions [start, start + count), in order.
    virtual std::vector<RankMember> Range(const std::string& list, std::int64_t start, std::int64_t count) = 0;
    /// The members around a player: from `above` places before the player's
    /// position (0 when the player is not in the list or `playerId` < 0), at
    /// most `count` of them. One round trip where the index is remote.
    virtual RankWindow Window(const std::string& list, std::int64_t playerId, std::int64_t above, std::int64_t count) {
        RankWindow window;
        if (playerId >= 0) {
            if (auto rank = Rank(list, playerId)) window.start = *rank - above > 0 ? *rank - above : 0;
        }
        window.members = Range(list, window.start, count);
        return window;
    }
    virtual std::int64_t Size(const std::string& list) = 0;
    /// A cheap round trip, for /readyz.
    virtual bool Ping() = 0;
};

}  // namespace GameServer
