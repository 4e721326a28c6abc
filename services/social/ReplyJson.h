#pragma once
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace ZendrikSDK::SocialPlatforms {

/// JSON the SDK reads from outside (backend answers, callers' metadata).
/// Nesting is checked while parsing, so nothing recursive (copy, dump, our
/// readers) ever sees a value deeper than MAX_DEPTH.
class ReplyJson {
public:
    static constexpr int MAX_DEPTH = 64;

    /// The parsed value, or nullopt with the reason in `error` (not JSON,
    /// too deep, trailing text).
    static std::optional<nlohmann::ordered_json> Parse(std::string_view text, std::string& error);

    /// A caller's metadata text: nullopt input gives a null value (no
    /// metadata); otherwise it must be a JSON object. On failure returns
    /// nullopt with the reason in `error`.
    static std::optional<nlohmann::ordered_json> ParseMetadata(const std::optional<std::string>& jsonMetadata,
                                                               std::string& error);
};

}  // namespace ZendrikSDK::SocialPlatforms
