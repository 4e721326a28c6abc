/*
 * Turns an answer body into a PeriodicallyLeaderboardInfo through three checks, valid JSON, a
 * top-level object, then the one optional number, and stops at the first that fails.
 */
#include "services/social/PeriodicallyLeaderboardInfo.h"

#include "services/social/JsonMember.h"
#include "services/social/ReplyJson.h"

namespace ZendrikSDK::SocialPlatforms {

std::optional<PeriodicallyLeaderboardInfo> PeriodicallyLeaderboardInfo::FromJson(std::string_view body,
                                                                                 std::string& error) {
    const auto json = ReplyJson::Parse(body, error);
    if (!json) return std::nullopt;
    // A body such as [1] parses but is refused here, with an error ending in "array".
    if (!json->is_object()) {
        error = std::string("the answer is not an object but ") + json->type_name();
        return std::nullopt;
    }
    PeriodicallyLeaderboardInfo info;
    if (!JsonMember::OptionalInt32(*json, "remainSeconds", "response", info.remainSeconds, error)) return std::nullopt;
    return info;
}

}  // namespace ZendrikSDK::SocialPlatforms
