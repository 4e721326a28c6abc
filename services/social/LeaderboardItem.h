#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace ZendrikSDK::SocialPlatforms {

/// One ranked entry of a leaderboard answer.
struct LeaderboardItem {
    int playerId = 0;
    std::string name;
    /// Picture address of a bound account; "" when there is none.
    std::string avatarUrl;
    /// The player class the score belongs to ("class"); empty when the answer has none.
    std::optional<int> clazz;
    std::int64_t score = 0;
    int rank = 0;
    std::string countryCode;
    /// Free-form data stored with the score; null when the answer has none.
    nlohmann::ordered_json metadata;

    /// Reads one entry; false with the reason in `error` when a member has
    /// the wrong type. `where` names the entry in that reason.
    static bool FromJson(const nlohmann::ordered_json& json, const std::string& where, LeaderboardItem& item,
                         std::string& error);
};

}  // namespace ZendrikSDK::SocialPlatforms
