#pragma once

namespace ZendrikSDK::SocialPlatforms {

/// Base of the leaderboard tasks that only need the board's id.
class BaseLeaderboardTask {
public:
    explicit BaseLeaderboardTask(int leaderboardId) : leaderboardId(leaderboardId) {}
    virtual ~BaseLeaderboardTask() = default;
    BaseLeaderboardTask(const BaseLeaderboardTask&) = default;
    BaseLeaderboardTask& operator=(const BaseLeaderboardTask&) = default;

    int leaderboardId;
};

}  // namespace ZendrikSDK::SocialPlatforms
