/*
 * Looks a member up by name, checks its JSON type and range, and only then writes the output. The
 * public reads share Find for the lookup and Fail for the error text, and the integer reads leave
 * type and range to ReadInteger. They differ mainly in how they treat null and absence.
 */
#include "services/social/JsonMember.h"

#include <limits>

namespace ZendrikSDK::SocialPlatforms {
namespace {

using Json = nlohmann::ordered_json;

// The pointer leads into the given object, so it is good only while that object lives unchanged.
const Json* Find(const Json& object, std::string_view name) {
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

// Returns false so that a read can report and leave in one statement. With where "items[2]" and
// name "score" the text begins "items[2].score".
bool Fail(std::string& error, std::string_view where, std::string_view name, std::string_view what) {
    error = std::string(where) + "." + std::string(name) + " " + std::string(what);
    return false;
}

// Integers only: 3.5 or "3" are not scores or ids.
bool ReadInteger(const Json& value, std::int64_t low, std::int64_t high, std::int64_t& out) {
    // Must come before the signed test, because is_number_integer is also true for unsigned
    // values. Comparing as unsigned keeps huge numbers from wrapping negative: 3000000000 exceeds
    // the 32-bit high of 2147483647 and is refused. low needs no check here, as both callers'
    // ranges start below zero.
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(high)) return false;
        out = static_cast<std::int64_t>(v);
        return true;
    }
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        if (v < low || v > high) return false;
        out = v;
        return true;
    }
    return false;
}

constexpr std::int64_t INT32_LOW = std::numeric_limits<int>::min();
constexpr std::int64_t INT32_HIGH = std::numeric_limits<int>::max();

}  // namespace

// A null member counts as present and fails the integer check, unlike in OptionalInt32.
bool JsonMember::Int32(const Json& object, std::string_view name, std::string_view where, bool required, int& out,
                       std::string& error) {
    const Json* value = Find(object, name);
    if (value == nullptr) return required ? Fail(error, where, name, "is missing") : true;
    std::int64_t v = 0;
    if (!ReadInteger(*value, INT32_LOW, INT32_HIGH, v)) return Fail(error, where, name, "is not a 32-bit integer");
    out = static_cast<int>(v);
    return true;
}

bool JsonMember::OptionalInt32(const Json& object, std::string_view name, std::string_view where,
                               std::optional<int>& out, std::string& error) {
    const Json* value = Find(object, name);
    if (value == nullptr || value->is_null()) return true;
    std::int64_t v = 0;
    if (!ReadInteger(*value, INT32_LOW, INT32_HIGH, v)) return Fail(error, where, name, "is not a 32-bit integer");
    out = static_cast<int>(v);
    return true;
}

bool JsonMember::Int64(const Json& object, std::string_view name, std::string_view where, bool required,
                       std::int64_t& out, std::string& error) {
    const Json* value = Find(object, name);
    if (value == nullptr) return required ? Fail(error, where, name, "is missing") : true;
    // out can be passed directly because ReadInteger assigns it only on success, so a refused
    // value leaves the caller's number alone.
    if (!ReadInteger(*value, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), out)) {
        return Fail(error, where, name, "is not a 64-bit integer");
    }
    return true;
}

bool JsonMember::Text(const Json& object, std::string_view name, std::string_view where, bool required,
                      std::string& out, std::string& error) {
    const Json* value = Find(object, name);
    // With required set, null is reported as missing rather than as a wrong type.
    if (value == nullptr || value->is_null()) return required ? Fail(error, where, name, "is missing") : true;
    if (!value->is_string()) return Fail(error, where, name, "is not a text");
    out = value->get<std::string>();
    return true;
}

}  // namespace ZendrikSDK::SocialPlatforms
