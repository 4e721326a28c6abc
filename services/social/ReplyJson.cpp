/*
 * Parses outside JSON text under a nesting limit and turns parser errors into a reason string
 * instead of an exception. Parse gives the parser a callback that throws TooDeep, and catches it
 * beside the library's own exceptions. ParseMetadata builds on Parse and adds the rule that the
 * value is an object.
 */
#include "services/social/ReplyJson.h"

#include <stdexcept>

namespace ZendrikSDK::SocialPlatforms {
namespace {

struct TooDeep : std::runtime_error {
    TooDeep() : std::runtime_error("nested deeper than " + std::to_string(ReplyJson::MAX_DEPTH) + " levels") {}
};

}  // namespace

std::optional<nlohmann::ordered_json> ReplyJson::Parse(std::string_view text, std::string& error) {
    // The parser itself is not recursive; the callback stops it at the first
    // container that opens too deep.
    const nlohmann::ordered_json::parser_callback_t guard = [](int depth, nlohmann::ordered_json::parse_event_t event,
                                                               nlohmann::ordered_json&) {
        // The outermost container opens at depth 0, so 64 nested arrays pass and the 65th, at
        // depth 64, throws.
        if ((event == nlohmann::ordered_json::parse_event_t::object_start ||
             event == nlohmann::ordered_json::parse_event_t::array_start) &&
            depth >= MAX_DEPTH) {
            throw TooDeep();
        }
        return true;
    };
    try {
        return nlohmann::ordered_json::parse(text, guard);
    } catch (const TooDeep& e) {
        error = e.what();
    } catch (const nlohmann::json::exception& e) {
        error = e.what();
    }
    return std::nullopt;
}

std::optional<nlohmann::ordered_json> ReplyJson::ParseMetadata(const std::optional<std::string>& jsonMetadata,
                                                               std::string& error) {
    // The null value sits in a filled optional, so callers can tell absent metadata from a
    // failure. The text "null", by contrast, is refused below as not an object.
    if (!jsonMetadata) return nlohmann::ordered_json();
    auto parsed = Parse(*jsonMetadata, error);
    if (!parsed) {
        error = "metadata is not JSON: " + error;
        return std::nullopt;
    }
    if (!parsed->is_object()) {
        error = std::string("metadata is not a JSON object but ") + parsed->type_name();
        return std::nullopt;
    }
    return parsed;
}

}  // namespace ZendrikSDK::SocialPlatforms
