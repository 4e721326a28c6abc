/*
 * Reads typed values from a panel's query string in layers: Text checks the encoding, Integer
 * parses what Text returns, and RequiredInteger and Limit add their own rule to Integer. An absent
 * member travels up as none until one of those two decides what it means, while a malformed one
 * throws PanelError 400 at the layer that notices it.
 */
#include "server/console/PlayerPanelParameters.h"

#include <charconv>

namespace GameServer {
namespace {

/// Well-formed UTF-8 without NUL: what every database takes as text.
bool PanelTextStorable(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        if (lead == 0) return false;
        std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xE  ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 0;
        // Refuses a stray continuation byte and a sequence cut off by the end of the text, so the
        // loop below never reads past it.
        if (length == 0 || i + length > text.size()) return false;
        // The mask keeps the lead byte's payload bits: for C3 A9 it is 0x1F, leaving 3, and the
        // next byte makes (3 << 6) | 0x29 = 0xE9.
        std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        static constexpr std::uint32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
        // Refuses overlong forms, surrogates and codes beyond Unicode; C0 AF decodes to 0x2F,
        // below the 0x80 a two-byte form must reach.
        if (code < SMALLEST[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

}  // namespace

std::optional<std::string> PlayerPanelParameters::Text(const std::string& name) const {
    auto it = request.query.find(name);
    if (it == request.query.end()) return std::nullopt;
    if (!PanelTextStorable(it->second)) throw PanelError(400, "\"" + name + "\" is not UTF-8 text");
    return it->second;
}

std::optional<std::int64_t> PlayerPanelParameters::ParseInteger(const std::string& text) {
    // The longest 64-bit value takes 20 characters, a '-' and 19 digits; leading zeros count
    // towards that length.
    if (text.empty() || text.size() > 20) return std::nullopt;
    // Digits only: a sign other than '-', blanks or a trailing word are refused whole.
    std::size_t digitsFrom = text[0] == '-' ? 1 : 0;
    if (digitsFrom == text.size()) return std::nullopt;
    for (std::size_t i = digitsFrom; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Digits that fit the length can still overflow: 9223372036854775808 is one too many and gives
    // none.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::int64_t> PlayerPanelParameters::Integer(const std::string& name) const {
    auto text = Text(name);
    if (!text) return std::nullopt;
    auto value = ParseInteger(*text);
    if (!value) throw PanelError(400, "\"" + name + "\" must be a whole number");
    return value;
}

std::int64_t PlayerPanelParameters::RequiredInteger(const std::string& name) const {
    auto value = Integer(name);
    // Only an absent member gets here; one present but empty has already failed in Integer as not
    // a whole number.
    if (!value) throw PanelError(400, "\"" + name + "\" is required");
    return *value;
}

std::int64_t PlayerPanelParameters::Limit(const std::string& name, std::int64_t fallback, std::int64_t most) const {
    auto value = Integer(name);
    if (!value) return fallback;
    if (*value < 1 || *value > most)
        throw PanelError(400, "\"" + name + "\" must be between 1 and " + std::to_string(most));
    return *value;
}

}  // namespace GameServer
