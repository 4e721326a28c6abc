#pragma once

namespace ZendrikSDK::SocialPlatforms {

/// Scope names of the backend's leaderboards, passed as text (other names
/// reach the backend too). Reached as GameServices::LeaderboardTypes.
struct LeaderboardTypes {
    static constexpr const char* LifeTime = "lifetime";
    static constexpr const char* Periodically = "periodically";
    static constexpr const char* Monthly = "monthly";
};

}  // namespace ZendrikSDK::SocialPlatforms
