/*
 * Keeps a setting as text and interprets it only when it is read as a flag, an integer or a real
 * number. Defaults are turned into text first, so they pass through the same conversions as remote
 * values. A number has to fill the whole text apart from surrounding blanks and one leading plus;
 * otherwise the read gives zero and reports no error.
 */
#include "platform/remoteconfig/RemoteConfigValue.h"

#include "engine/data/NumberText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>
#include <utility>

namespace Platform {
namespace {

// The result points into the argument's storage, so it is valid only as long as that text lives.
std::string_view Trim(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

// from_chars takes no leading '+'; a service would.
std::string_view DropPlus(std::string_view text) {
    // "+5" becomes "5". A second sign or a lone "+" is left as it is, so "+-5" fails to parse and
    // does not turn into -5.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    return text;
}

}  // namespace

RemoteConfigValue::RemoteConfigValue(std::string valueText, RemoteConfigSource valueSource)
    : text(std::move(valueText)), source(valueSource) {}

std::string RemoteConfigValue::ToText(const RemoteConfigDefault& value) {
    struct Visitor {
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(std::int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const {
            std::array<char, 32> buffer{};
            const auto result = Engine::NumberText::Format(buffer.data(), buffer.data() + buffer.size(), d);
            // The length comes from `result.ptr`, so no terminating zero is needed in the buffer.
            return std::string(buffer.data(), result.ptr);
        }
        std::string operator()(const std::string& s) const { return s; }
    };
    // The held type picks the overload: the flag true gives "true", while the integer 1 gives "1".
    // AsBool accepts both.
    return std::visit(Visitor{}, value);
}

RemoteConfigValue RemoteConfigValue::FromDefault(const RemoteConfigDefault& value) {
    return RemoteConfigValue(ToText(value), RemoteConfigSource::Default);
}

bool RemoteConfigValue::AsBool() const {
    static constexpr std::string_view TRUE_TEXTS[] = {"1", "true", "t", "yes", "y", "on"};
    std::string lower;
    lower.reserve(text.size());
    // Only ASCII letters are lowered, by hand, so the result does not depend on the locale. "YES"
    // matches as "yes".
    for (char c : text) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    for (std::string_view candidate : TRUE_TEXTS)
        if (lower == candidate) return true;
    // Whatever is not in the list is false, including "2" and the empty text.
    return false;
}

std::int64_t RemoteConfigValue::AsLong() const {
    const std::string_view digits = DropPlus(Trim(text));
    std::int64_t value = 0;
    const char* end = digits.data() + digits.size();
    const auto [ptr, ec] = Engine::NumberText::Parse(digits.data(), end, value);
    // Requiring `ptr` to reach the end refuses partial numbers: " +42 " gives 42, but "12abc" and
    // "3.7" give 0, not 12 or 3. A stored "0" and an unusable text look the same to the caller.
    if (digits.empty() || ec != std::errc() || ptr != end) return 0;
    return value;
}

double RemoteConfigValue::AsDouble() const {
    const std::string_view digits = DropPlus(Trim(text));
    double value = 0.0;
    const char* end = digits.data() + digits.size();
    // The same full-length rule as in AsLong: "1.5" gives 1.5, while "1.5s" gives 0.0.
    const auto [ptr, ec] = Engine::NumberText::Parse(digits.data(), end, value);
    // "nan" and "inf" parse, but no caller can use them as a setting.
    if (digits.empty() || ec != std::errc() || ptr != end || !std::isfinite(value)) return 0.0;
    return value;
}

}  // namespace Platform
