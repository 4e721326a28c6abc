#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace GameServer {

/// Deepest nesting a request body may have; checked while parsing, before
/// any code of ours walks the value.
constexpr int MAX_JSON_DEPTH = 64;

struct JsonParseResult {
    std::optional<nlohmann::json> value;
    std::string error;  ///< why it failed: "malformed JSON" or "JSON nested deeper than 64"
};

/// Parses `text` refusing nesting deeper than `maxDepth` (arrays and objects count).
JsonParseResult ParseJsonBody(std::string_view text, int maxDepth = MAX_JSON_DEPTH);

}  // namespace GameServer
