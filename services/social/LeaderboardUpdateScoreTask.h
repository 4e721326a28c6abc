#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace ZendrikSDK::SocialPlatforms {

using OnUpdateScoreFailed = std::function<void(std::string message)>;
using OnUpdateScoreSuccess = std::function<void()>;

/// Replaces the stored player's score on a leaderboard. Make it, call
/// UpdateScore once; exactly one callback then runs once on the main thread,
/// in a later frame. The task may be dropped right after UpdateScore.
class LeaderboardUpdateScoreTask {
public:
    LeaderboardUpdateScoreTask(int leaderboardId, OnUpdateScoreFailed onUpdateScoreFailed,
                               OnUpdateScoreSuccess onUpdateScoreSuccess);

    /// POST /v3/games/leaderboards/{id}/update with the indented body
    /// "playerId", "score", "metadata" (when given, as an object), "class"
    /// (when given). Note the argument order: score first. Metadata that is
    /// not a JSON object sends nothing and fails with the reason as message.
    void UpdateScore(std::int64_t score, std::optional<int> clazz, std::optional<std::string> jsonMetadata);

    /// The body UpdateScore sends, or nullopt with the reason in `error`.
    static std::optional<std::string> Body(std::int64_t score, std::optional<int> clazz,
                                           const std::optional<std::string>& jsonMetadata, int playerId,
                                           std::string& error);

    int leaderboardId;
    /// Taken out (cleared) by UpdateScore; called at most once.
    OnUpdateScoreFailed onUpdateScoreFailed;
    OnUpdateScoreSuccess onUpdateScoreSuccess;
};

}  // namespace ZendrikSDK::SocialPlatforms
