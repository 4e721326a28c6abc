/*
 * Fills one leaderboard entry from a JSON object through the typed JsonMember reads, handling only
 * the metadata object itself.
 */
#include "services/social/LeaderboardItem.h"

#include "services/social/JsonMember.h"

namespace ZendrikSDK::SocialPlatforms {

bool LeaderboardItem::FromJson(const nlohmann::ordered_json& json, const std::string& where, LeaderboardItem& item,
                               std::string& error) {
    if (!json.is_object()) {
        error = where + " is not an object";
        return false;
    }
    // Resetting first keeps values of an earlier entry from surviving where a member is absent. A
    // later failure can leave the item partly filled.
    item = LeaderboardItem{};
    // The chain stops at the first failing read, so error names that member. Only playerId and
    // score are required: an entry with just those two gets rank 0 and empty texts.
    if (!JsonMember::Int32(json, "playerId", where, true, item.playerId, error) ||
        !JsonMember::Text(json, "name", where, false, item.name, error) ||
        !JsonMember::Text(json, "avatarUrl", where, false, item.avatarUrl, error) ||
        !JsonMember::OptionalInt32(json, "class", where, item.clazz, error) ||
        !JsonMember::Int64(json, "score", where, true, item.score, error) ||
        !JsonMember::Int32(json, "rank", where, false, item.rank, error) ||
        !JsonMember::Text(json, "countryCode", where, false, item.countryCode, error)) {
        return false;
    }
    if (const auto it = json.find("metadata"); it != json.end() && !it->is_null()) {
        if (!it->is_object()) {
            error = where + ".metadata is not an object";
            return false;
        }
        item.metadata = *it;
    }
    return true;
}

}  // namespace ZendrikSDK::SocialPlatforms
