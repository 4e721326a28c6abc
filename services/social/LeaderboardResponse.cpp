/*
 * Turns an answer body into a status and a list of entries, parsing the text first and then each
 * array element through LeaderboardItem. One unreadable entry rejects the whole answer, so callers
 * never get a shortened list.
 */
#include "services/social/LeaderboardResponse.h"

#include "services/social/JsonMember.h"
#include "services/social/ReplyJson.h"

namespace ZendrikSDK::SocialPlatforms {

std::optional<LeaderboardResponse> LeaderboardResponse::FromJson(std::string_view body, std::string& error) {
    const auto json = ReplyJson::Parse(body, error);
    if (!json) return std::nullopt;
    if (!json->is_object()) {
        error = std::string("the answer is not an object but ") + json->type_name();
        return std::nullopt;
    }
    LeaderboardResponse response;
    // The status is kept as sent and not compared with the STATUS constants, so an unknown word
    // gets through.
    if (!JsonMember::Text(*json, "status", "response", false, response.status, error)) return std::nullopt;
    if (const auto it = json->find("items"); it != json->end() && !it->is_null()) {
        if (!it->is_array()) {
            error = "response.items is not an array";
            return std::nullopt;
        }
        response.items.reserve(it->size());
        for (std::size_t i = 0; i < it->size(); ++i) {
            LeaderboardItem item;
            // The index goes into the error text: a third entry without a score is reported under
            // "items[2].score".
            if (!LeaderboardItem::FromJson((*it)[i], "items[" + std::to_string(i) + "]", item, error))
                return std::nullopt;
            response.items.push_back(std::move(item));
        }
    }
    return response;
}

}  // namespace ZendrikSDK::SocialPlatforms
