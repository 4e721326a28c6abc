/*
 * Refuses over-nested JSON before the recursive parser sees it and turns parser exceptions into an
 * error text. Both public parse methods go through ParseChecked and differ only in the tree type
 * and in whether comments are accepted.
 */
#include "engine/data/JsonLimits.h"

namespace Engine {

int JsonLimits::Depth(std::string_view text, int limit) {
    int depth = 0;
    int deepest = 0;
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (c == '"') {
            // Brackets inside a string do not count. A backslash skips the next character, so an
            // escaped quote does not end the string.
            for (++i; i < size && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
        } else if (c == '/' && i + 1 < size && text[i + 1] == '/') {
            while (i < size && text[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < size && text[i + 1] == '*') {
            const std::size_t end = text.find("*/", i + 2);
            // Stops on the closing slash, which the loop's own ++i then passes. An unterminated
            // comment ends the scan.
            i = end == std::string_view::npos ? size : end + 1;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) deepest = depth;
            // With limit 2, "[[[[" returns 3 at the third bracket.
            if (deepest > limit) return deepest;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // A stray closing bracket never takes depth below zero; rejecting it is left to the
            // parser.
            --depth;
        }
    }
    return deepest;
}

std::string JsonLimits::TooDeep(const std::string& what) {
    return what + ": nested deeper than " + std::to_string(MAX_DEPTH) + " levels of arrays and objects";
}

namespace {

template <class Json>
std::optional<Json> ParseChecked(std::string_view text, const std::string& what, std::string& error,
                                 bool allowComments) {
    if (JsonLimits::Depth(text) > JsonLimits::MAX_DEPTH) {
        error = JsonLimits::TooDeep(what);
        return std::nullopt;
    }
    try {
        return Json::parse(text, nullptr, /*allow_exceptions=*/true, allowComments);
    } catch (const nlohmann::json::exception& e) {
        error = what + ": malformed JSON: " + e.what();
        return std::nullopt;
    }
}

}  // namespace

std::optional<nlohmann::json> JsonLimits::Parse(std::string_view text, const std::string& what, std::string& error,
                                                bool allowComments) {
    return ParseChecked<nlohmann::json>(text, what, error, allowComments);
}

std::optional<nlohmann::ordered_json> JsonLimits::ParseOrdered(std::string_view text, const std::string& what,
                                                               std::string& error) {
    return ParseChecked<nlohmann::ordered_json>(text, what, error, false);
}

}  // namespace Engine
