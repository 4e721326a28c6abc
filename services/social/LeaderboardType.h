#pragma once

namespace ZendrikSDK::SocialPlatforms {

/// Which list a fetch reads: everyone, the player's friends or the player's country.
enum class LeaderboardType { Basic = 0, Friend = 1, Country = 2 };

}  // namespace ZendrikSDK::SocialPlatforms
