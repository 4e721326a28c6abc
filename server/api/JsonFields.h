/*
 * Reads single values out of a JSON body or a query string and checks their type and range in one
 * step. Failures are thrown as ApiError with status 400 and a message naming the member, so
 * handlers can use the results without further checks.
 */
#pragma once
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "server/api/ApiError.h"

namespace GameServer::JsonFields {

/// Typed reads of request members; a wrong type is a 400 naming the member.

inline const nlohmann::json& Object(const nlohmann::json& body) {
    // Call this before the other readers: looking up a member in an array or a number finds
    // nothing, so the client would be told that a member is missing instead of that the body has
    // the wrong shape.
    if (!body.is_object()) throw ApiError(400, "body must be a JSON object");
    return body;
}

// Absent and null both give none. A number written with a fraction, such as 5.0, is refused even
// when it is whole.
inline std::optional<std::int64_t> OptionalInt(const nlohmann::json& body, const char* name,
                                               std::int64_t min = std::numeric_limits<std::int64_t>::min(),
                                               std::int64_t max = std::numeric_limits<std::int64_t>::max()) {
    auto it = body.find(name);
    if (it == body.end() || it->is_null()) return std::nullopt;
    std::int64_t value = 0;
    if (it->is_number_integer()) {
        // Values above the signed range are held as unsigned, and reading 9223372036854775808 as
        // signed would turn it negative. It is therefore compared before the conversion.
        if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(max))
            throw ApiError(400, std::string("\"") + name + "\" is out of range");
        value = it->get<std::int64_t>();
    } else {
        throw ApiError(400, std::string("\"") + name + "\" must be an integer");
    }
    if (value < min || value > max) throw ApiError(400, std::string("\"") + name + "\" is out of range");
    return value;
}

inline std::int64_t Int(const nlohmann::json& body, const char* name,
                        std::int64_t min = std::numeric_limits<std::int64_t>::min(),
                        std::int64_t max = std::numeric_limits<std::int64_t>::max()) {
    auto value = OptionalInt(body, name, min, max);
    // Tests for presence, not for zero; 0 is a valid value.
    if (!value) throw ApiError(400, std::string("\"") + name + "\" is required");
    return *value;
}

/// A text member; null and absent give none. Longer than `maxBytes` is a 400.
inline std::optional<std::string> OptionalText(const nlohmann::json& body, const char* name, std::size_t maxBytes) {
    auto it = body.find(name);
    if (it == body.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw ApiError(400, std::string("\"") + name + "\" must be a string");
    const auto& text = it->get_ref<const std::string&>();
    // The size is in bytes, so non-ASCII text reaches the limit with fewer characters.
    if (text.size() > maxBytes) throw ApiError(400, std::string("\"") + name + "\" is too long");
    return text;
}

/// Parses a decimal query value; anything else is a 400.
inline std::int64_t QueryInt(const std::string& text, const char* name, std::int64_t min, std::int64_t max) {
    std::size_t used = 0;
    long long value = 0;
    try {
        value = std::stoll(text, &used, 10);
    } catch (const std::exception&) {
        // Empty text and numbers beyond 64 bits both make stoll throw and end here.
        throw ApiError(400, std::string("query \"") + name + "\" must be an integer");
    }
    // stoll stops at the first character it cannot use: "12x" gives 12 with 2 of 3 characters
    // used, which is refused here.
    if (used != text.size()) throw ApiError(400, std::string("query \"") + name + "\" must be an integer");
    if (value < min || value > max) throw ApiError(400, std::string("query \"") + name + "\" is out of range");
    return value;
}

}  // namespace GameServer::JsonFields
