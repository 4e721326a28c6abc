#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "services/social/BaseLeaderboardTask.h"

namespace ZendrikSDK::SocialPlatforms {

using OnLeaderboardAddScoreFailed = std::function<void(std::string message)>;
using OnLeaderboardAddScoreSuccess = std::function<void()>;

/// Posts a score of the stored player to a leaderboard. Make it, call
/// AddScore once; exactly one callback then runs once on the main thread, in
/// a later frame. The task may be dropped right after AddScore.
class LeaderboardAddScoreTask : public BaseLeaderboardTask {
public:
    LeaderboardAddScoreTask(int leaderboardId, OnLeaderboardAddScoreFailed onLeaderboardAddScoreFailed,
                            OnLeaderboardAddScoreSuccess onLeaderboardAddScoreSuccess);

    /// POST /v3/games/leaderboards/{id}/add with the indented body "class"
    /// (when given), "metadata" (when given: `jsonMetadata` embedded as an
    /// object), "score", "playerId". Metadata that is not a JSON object
    /// sends nothing and fails with the reason as message.
    void AddScore(std::optional<int> clazz, std::int64_t score, std::optional<std::string> jsonMetadata);

    /// The body AddScore sends, or nullopt with the reason in `error`.
    static std::optional<std::string> Body(std::optional<int> clazz, std::int64_t score,
                                           const std::optional<std::string>& jsonMetadata, int playerId,
                                           std::string& error);

    /// Taken out (cleared) by AddScore; called at most once.
    OnLeaderboardAddScoreFailed onLeaderboardAddScoreFailed;
    OnLeaderboardAddScoreSuccess onLeaderboardAddScoreSuccess;
};

}  // namespace ZendrikSDK::SocialPlatforms
