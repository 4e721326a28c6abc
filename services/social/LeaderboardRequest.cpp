/*
 * Builds request paths, judges answers and defers work for the leaderboard tasks, without keeping
 * any state.
 */
#include "services/social/LeaderboardRequest.h"

#include <cctype>

#include "engine/threading/MainThreadDispatcher.h"

namespace ZendrikSDK::SocialPlatforms {

std::string LeaderboardRequest::BoardPath(int leaderboardId, std::string_view rest) {
    return std::string(LEADERBOARDS_PATH) + std::to_string(leaderboardId) + std::string(rest);
}

std::string LeaderboardRequest::PathSegment(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // isalnum is undefined for negative char values, and the shifts below need 0 to 255 as
        // well.
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || byte == '-' || byte == '.' || byte == '_' || byte == '~') {
            out.push_back(c);
        } else {
            // A slash is byte 0x2F, whose halves 2 and 15 give "%2F". The percent sign is encoded
            // too, so text that is already encoded gets encoded again.
            out.push_back('%');
            out.push_back(HEX[byte >> 4]);
            out.push_back(HEX[byte & 0x0F]);
        }
    }
    // "." and ".." would still walk the path.
    if (out == "." || out == "..") return out == "." ? "%2E" : "%2E%2E";
    return out;
}

bool LeaderboardRequest::Succeeded(long statusCode, const std::string& message) {
    // Other 2xx codes, such as 204, count as failures.
    return statusCode == 200 && message.empty();
}

void LeaderboardRequest::Later(std::function<void()> work) { Engine::MainThreadDispatcher::Enqueue(std::move(work)); }

}  // namespace ZendrikSDK::SocialPlatforms
