/*
 * Writes strings and integers as JSON text at the end of a caller's buffer, without building a
 * JSON tree.
 */
#include "server/api/JsonText.h"

#include <charconv>
#include <nlohmann/json.hpp>

namespace GameServer {

// The whole text is scanned before anything is written, so the fallback never follows a
// half-written string. The fallback throws on invalid UTF-8.
void JsonText::AppendString(std::string& out, std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            out += nlohmann::json(std::string(text)).dump();
            return;
        }
    }
    static constexpr char HEX[] = "0123456789abcdef";
    out.reserve(out.size() + text.size() + 2);
    out += '"';
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (byte < 0x20) {
                    out += "\\u00";
                    out += HEX[byte >> 4];
                    out += HEX[byte & 0xf];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void JsonText::AppendInt(std::string& out, std::int64_t value) {
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion always fits.
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.append(buffer, end);
}

}  // namespace GameServer
