/*
 * Splits the text of a channel file into its records, keeping those before the first damaged spot.
 * Parse walks the array, has ObjectEnd find where each object closes and gives only that slice to
 * the JSON library. Records are stored as compact text, and `whole` tells whether the entire text
 * was one complete array.
 */
#include "analytics/serverlog/RecordList.h"

#include <cctype>
#include <nlohmann/json.hpp>

namespace Analytics {
namespace {

// std::isspace is undefined for negative values, which a plain char can hold for non-ASCII bytes;
// hence the cast.
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

void SkipSpace(const std::string& text, std::size_t& at) {
    while (at < text.size() && IsSpace(text[at])) ++at;
}

// End (one past) of the object that starts at `at`, or npos when the text
// ends first or nests too deep. Strings are skipped with their escapes.
std::size_t ObjectEnd(const std::string& text, std::size_t at) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = at; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Steps over the escaped character, so in "a\"}" the inner quote does not end the
            // string and the brace is not counted.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '{' || c == '[') {
            if (++depth > RecordList::MAX_DEPTH) return std::string::npos;
        } else if (c == '}' || c == ']') {
            // Bracket kinds are not matched here: "{]" also yields an end, and the JSON parser
            // then refuses the slice.
            if (--depth == 0) return i + 1;
            if (depth < 0) return std::string::npos;
        }
    }
    return std::string::npos;
}

}  // namespace

RecordList::Parsed RecordList::Parse(const std::string& text) {
    Parsed parsed;
    std::size_t at = 0;
    SkipSpace(text, at);
    if (at == text.size()) return parsed;
    if (text[at] != '[') {
        parsed.whole = false;
        return parsed;
    }
    ++at;
    SkipSpace(text, at);
    if (at < text.size() && text[at] == ']') {
        ++at;
        SkipSpace(text, at);
        parsed.whole = at == text.size();
        return parsed;
    }
    for (;;) {
        SkipSpace(text, at);
        if (at >= text.size() || text[at] != '{') break;
        const std::size_t end = ObjectEnd(text, at);
        if (end == std::string::npos) break;
        // The last argument turns exceptions off, so bad JSON comes back as a discarded value.
        auto record = nlohmann::ordered_json::parse(text.begin() + static_cast<std::ptrdiff_t>(at),
                                                    text.begin() + static_cast<std::ptrdiff_t>(end), nullptr, false);
        if (record.is_discarded() || !record.is_object()) break;
        parsed.records.push_back(record.dump());
        at = end;
        SkipSpace(text, at);
        // An object must follow the comma; "[{},]" keeps one record but is not whole.
        if (at < text.size() && text[at] == ',') {
            ++at;
            continue;
        }
        if (at < text.size() && text[at] == ']') {
            ++at;
            SkipSpace(text, at);
            if (at == text.size()) return parsed;  // whole
        }
        break;
    }
    // Breaks out of the loop end here with the earlier records kept: [{"a":1},{"b" gives one
    // record and `whole` false.
    parsed.whole = false;
    return parsed;
}

}  // namespace Analytics
