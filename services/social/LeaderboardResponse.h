#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/social/LeaderboardItem.h"

namespace ZendrikSDK::SocialPlatforms {

/// A fetched leaderboard: the state of its period and the ranked entries.
struct LeaderboardResponse {
    static constexpr const char* STATUS_NOT_STARTED = "not_started";
    static constexpr const char* STATUS_FINISHED = "finished";
    static constexpr const char* STATUS_ON_GOING = "ongoing";
    static constexpr const char* STATUS_EXPIRED = "expired";

    std::string status;
    std::vector<LeaderboardItem> items;

    /// Reads an answer body. nullopt with the reason in `error` when it is
    /// not a JSON object or a member has the wrong type; absent "status" or
    /// "items" read as "" and no entries.
    static std::optional<LeaderboardResponse> FromJson(std::string_view body, std::string& error);
};

}  // namespace ZendrikSDK::SocialPlatforms
