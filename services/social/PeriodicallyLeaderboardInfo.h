#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace ZendrikSDK::SocialPlatforms {

/// The current period of a periodic leaderboard.
struct PeriodicallyLeaderboardInfo {
    /// Seconds left in the current period; empty when the answer has none.
    std::optional<int> remainSeconds;

    /// nullopt with the reason in `error` when the body is not a JSON object
    /// or "remainSeconds" is not an integer.
    static std::optional<PeriodicallyLeaderboardInfo> FromJson(std::string_view body, std::string& error);
};

}  // namespace ZendrikSDK::SocialPlatforms
