#include "server/core/JsonBody.h"

namespace GameServer {
namespace {

struct TooDeep {};

}  // namespace

JsonParseResult ParseJsonBody(std::string_view text, int maxDepth) {
    JsonParseResult result;
    // The callback sees each container's start with the depth outside it; a
    // throw stops the parser at once, before anything deeper is built.
    auto guard = [maxDepth](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        if ((event == nlohmann::json::parse_event_t::object_start ||
             event == nlohmann::json::parse_event_t::array_start) &&
            depth >= maxDepth)
            throw TooDeep{};
        return true;
    };
    try {
        result.value = nlohmann::json::parse(text.begin(), text.end(), guard, true, false);
    } catch (const TooDeep&) {
        result.value.reset();
        result.error = "JSON nested deeper than " + std::to_string(maxDepth);
    } catch (const nlohmann::json::exception&) {
        result.value.reset();
        result.error = "malformed JSON";
    }
    return result;
}

}  // namespace GameServer
