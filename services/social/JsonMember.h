#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace ZendrikSDK::SocialPlatforms {

/// Typed reads of one member of a backend answer. Each returns false, with
/// "<where>.<name> ..." in `error`, when the member is there with the wrong
/// type or out of range; an absent member (or null, for the optional reads)
/// leaves the output untouched and returns true unless it is required.
class JsonMember {
public:
    static bool Int32(const nlohmann::ordered_json& object, std::string_view name, std::string_view where,
                      bool required, int& out, std::string& error);
    static bool OptionalInt32(const nlohmann::ordered_json& object, std::string_view name, std::string_view where,
                              std::optional<int>& out, std::string& error);
    static bool Int64(const nlohmann::ordered_json& object, std::string_view name, std::string_view where,
                      bool required, std::int64_t& out, std::string& error);
    /// Null reads like an absent member.
    static bool Text(const nlohmann::ordered_json& object, std::string_view name, std::string_view where, bool required,
                     std::string& out, std::string& error);
};

}  // namespace ZendrikSDK::SocialPlatforms
