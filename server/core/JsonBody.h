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
/// Anything after the value but white space is refused, a NUL byte included.
JsonParseResult ParseJsonBody(std::string_view text, int maxDepth = MAX_JSON_DEPTH);

struct JsonShape {
    std::size_t items = 0;   ///< in the array member `key` of the top-level object
    std::size_t values = 0;  ///< every value in the text, containers included
};

/// Counts, without building anything, stopping as soon as `maxItems` or
/// `maxValues` is passed (so a count over either means "too many"). Counts
/// of text that is not JSON are partial (the parse that follows says why).
JsonShape CountJsonShape(std::string_view text, std::string_view key, std::size_t maxItems, std::size_t maxValues);

}  // namespace GameServer
