/*
 * Checks the keys and values of remote configuration before they are stored. Each check returns
 * the first problem as text for the operator, or nothing when the input passes. Keys are compared
 * byte by byte, while values are decoded one code point at a time.
 */
#include "server/console/ConfigRules.h"

#include <cstdint>

namespace GameServer {
namespace {

// The next code point of valid UTF-8 at `at` (advanced past it); nullopt for
// a broken, overlong or surrogate sequence.
std::optional<std::uint32_t> NextCodePoint(std::string_view text, std::size_t& at) {
    // Through unsigned char, since a plain char may be negative for bytes from 0x80 up.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    std::uint32_t point = 0;
    // The lowest code point that needs this length; anything below it is an overlong form.
    std::uint32_t smallest = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, point = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, point = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, point = lead & 0x07, smallest = 0x10000;
    } else {
        return std::nullopt;
    }
    if (at + length > text.size()) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
        // Each following byte adds six bits: C3 A9 starts as 0x03 and becomes 0xE9.
        point = (point << 6) | (byte(at + i) & 0x3F);
    }
    // C0 AF decodes to 0x2F, which is below 0x80 and so refused.
    if (point < smallest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return std::nullopt;
    at += length;
    return point;
}

}  // namespace

std::optional<std::string> ConfigRules::KeyProblem(std::string_view key) {
    if (key.empty()) return "the key is empty";
    if (key.size() > MAX_KEY_BYTES) return "the key is longer than " + std::to_string(MAX_KEY_BYTES) + " bytes";
    for (char c : key) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '.' || c == '-';
        if (!plain) return "a key holds only letters, digits and . _ -";
    }
    return std::nullopt;
}

std::optional<std::string> ConfigRules::ValueProblem(std::string_view value) {
    if (value.size() > MAX_VALUE_BYTES) return "the value is longer than " + std::to_string(MAX_VALUE_BYTES) + " bytes";
    // NextCodePoint moves the position on success, and a failure returns at once, so the loop
    // always ends. An empty value passes.
    for (std::size_t at = 0; at < value.size();) {
        const auto point = NextCodePoint(value, at);
        if (!point) return "the value is not valid UTF-8";
        // Tabs and line breaks fall in the first range and are refused too.
        if (*point < 0x20 || (*point >= 0x7F && *point <= 0x9F)) return "the value holds a control character";
    }
    return std::nullopt;
}

}  // namespace GameServer
