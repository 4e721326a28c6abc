/*
 * Converts the integer list to and from a JSON object through the hooks nlohmann::json finds by
 * argument-dependent lookup.
 */
#include "levels/utilities/SerializableInts.h"

#include <nlohmann/json.hpp>

namespace CorvaneUtils {

void to_json(nlohmann::json& json, const SerializableInts& ints) { json = nlohmann::json{{"Values", ints.Values}}; }

void from_json(const nlohmann::json& json, SerializableInts& ints) {
    // Cleared first, so a missing or null "Values" leaves no earlier contents behind.
    ints.Values.clear();
    if (auto it = json.find("Values"); it != json.end() && !it->is_null()) {
        it->get_to(ints.Values);
    }
}

}  // namespace CorvaneUtils
