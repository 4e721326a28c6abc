#pragma once
#include <functional>
#include <string>

#include "services/social/BaseLeaderboardTask.h"
#include "services/social/PeriodicallyLeaderboardInfo.h"

namespace ZendrikSDK::SocialPlatforms {

/// Reads the current period of a periodic leaderboard. Make it, call
/// FetchInfo once; exactly one callback then runs once on the main thread, in
/// a later frame. The task may be dropped right after FetchInfo.
class LeaderboardFetchPeriodicallyInfoTask : public BaseLeaderboardTask {
public:
    using Failed = std::function<void(std::string message)>;
    using Success = std::function<void(PeriodicallyLeaderboardInfo info)>;

    LeaderboardFetchPeriodicallyInfoTask(int leaderboardId, Failed onLeaderboardFetchPeriodicallyInfoFailed,
                                         Success onLeaderboardFetchPeriodicallyInfoSuccess);

    /// GET /v3/games/leaderboards/{id}/scopes/periodically/info, no query.
    /// A 200 whose body is not the info record is a failure with the reason.
    void FetchInfo();

    /// Taken out (cleared) by FetchInfo; called at most once.
    Failed onLeaderboardFetchPeriodicallyInfoFailed;
    Success onLeaderboardFetchPeriodicallyInfoSuccess;
};

}  // namespace ZendrikSDK::SocialPlatforms
