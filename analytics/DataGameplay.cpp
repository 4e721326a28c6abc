/*
 * Builds the record's JSON with keys in insertion order: level, then result.
 */
#include "analytics/DataGameplay.h"

namespace Analytics {

nlohmann::ordered_json DataGameplay::toJSON() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["level"] = level;
    json["result"] = NameOf(gameplayState);
    return json;
}

}  // namespace Analytics
