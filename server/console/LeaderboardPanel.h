#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "server/console/PanelRoute.h"

namespace GameServer {

/// GET leaderboards (the game's boards) and GET leaderboard (one list of a
/// board: size, top entries, a player's rank, and every stored bucket with
/// its size and winner, so past periods and months stay readable).
class LeaderboardPanel {
public:
    static constexpr std::int64_t DEFAULT_LIMIT = 20;
    static constexpr std::int64_t MAX_LIMIT = 500;

    static nlohmann::json Boards(const PanelRequest& request);
    static nlohmann::json Board(const PanelRequest& request);

    /// When the bucket's time begins (seconds since 1970 UTC): a period's
    /// start, a month's first day; none for "lifetime" and for text that is
    /// none of the three bucket forms.
    static std::optional<std::int64_t> BucketStart(const std::string& bucket);
    static bool IsBucket(const std::string& bucket);
};

}  // namespace GameServer
