#pragma once
#include <functional>
#include <optional>
#include <string>

#include "services/social/LeaderboardResponse.h"
#include "services/social/LeaderboardType.h"

namespace ZendrikSDK::SocialPlatforms {

using OnFetchLeaderboardFailed = std::function<void(std::string message)>;
using OnFetchLeaderboardSuccess = std::function<void(LeaderboardResponse response)>;

/// Reads one ranked list of a leaderboard. Make it, call Fetch once; exactly
/// one callback then runs once on the main thread, in a later frame. The
/// task may be dropped right after Fetch.
class FetchLeaderboardTask {
public:
    FetchLeaderboardTask(int leaderboardId, OnFetchLeaderboardFailed onFetchLeaderboardFailed,
                         OnFetchLeaderboardSuccess onFetchLeaderboardSuccess);

    /// GET /v3/games/leaderboards/{id}/scopes/{scope}[/friends|/country] with
    /// the query country (only when given; "" is sent empty), limit,
    /// aboveCount, playerId (the stored one, -1 before registration) and
    /// class (only when given), in that order. A 200 whose body is not a
    /// leaderboard is a failure with the reason as message.
    void Fetch(const std::string& scope, std::optional<int> clazz, LeaderboardType type,
               std::optional<std::string> countryCode, int limit, int aboveCount);

    int leaderboardId;
    /// Taken out (cleared) by Fetch; called at most once.
    OnFetchLeaderboardFailed onFetchLeaderboardFailed;
    OnFetchLeaderboardSuccess onFetchLeaderboardSuccess;
};

}  // namespace ZendrikSDK::SocialPlatforms
