#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace ZendrikSDK::SocialPlatforms {

/// What the four leaderboard tasks share: their paths, how an answer counts
/// as success, and failures found before any request is sent.
class LeaderboardRequest {
public:
    static constexpr const char* LEADERBOARDS_PATH = "/v3/games/leaderboards/";

    /// "/v3/games/leaderboards/{id}" followed by `rest`.
    static std::string BoardPath(int leaderboardId, std::string_view rest);
    /// A scope as one path segment: names made of letters, digits and
    /// "-._~" (all the SDK's scopes) stay as they are; anything else is
    /// percent-encoded, so a scope can never reach another path.
    static std::string PathSegment(std::string_view text);
    /// Status 200 with the answer read in full (a transfer error after the
    /// status line is no success).
    static bool Succeeded(long statusCode, const std::string& message);
    /// Runs `work` on the main thread in a later drain: callers are never
    /// called back from inside the call that started the task.
    static void Later(std::function<void()> work);
};

}  // namespace ZendrikSDK::SocialPlatforms
