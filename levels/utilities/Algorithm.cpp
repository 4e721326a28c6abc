/*
 * Tests the characters of text, turns text into numbers, does small arithmetic and reads a link's
 * parameters. The character tests decode UTF-8 through NextCodePoint, which gives malformed bytes
 * values of their own instead of failing. ToInt and ToFloat share the same trimming and sign
 * handling and throw for text they reject. ParseQueryString first cuts the link down to its path
 * and query, then matches it against `_regex`, which is compiled once during static
 * initialisation.
 */
#include "levels/utilities/Algorithm.h"

#include <cctype>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <unordered_set>

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "engine/data/NumberText.h"
#include "engine/log/Debug.h"

namespace CorvaneUtils {
namespace {

// Marks a byte that does not start a valid UTF-8 sequence: outside Unicode,
// distinct per byte value, so such bytes compare only with themselves.
constexpr char32_t INVALID_BYTE_BASE = 0x110000;

// Decodes one code point at `i` and advances past it.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
    // The caller must ensure `i` is inside the text. The lead byte gives the sequence length, its
    // payload bits and the smallest value that needs that length. For E2 82 AC: 0x2, then 0x82,
    // then 0x20AC.
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    }
    // A stray continuation byte, an impossible lead or a sequence cut off by the end of the text.
    // Each failure consumes one byte only, so decoding can pick up again at the next valid
    // character.
    if (length == 0 || i + length > text.size()) {
        ++i;
        return INVALID_BYTE_BASE + lead;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) {
            ++i;
            return INVALID_BYTE_BASE + lead;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    // Rejects overlong forms (E0 80 80 would give 0, below 0x800), values past the end of Unicode
    // and UTF-16 surrogates.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return INVALID_BYTE_BASE + lead;
    }
    i += length;
    return cp;
}

std::vector<char32_t> CodePoints(std::string_view text) {
    std::vector<char32_t> out;
    // The byte count is an upper bound, as each code point consumes at least one byte.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) out.push_back(NextCodePoint(text, i));
    return out;
}

// The white space a number may have around it.
bool IsNumberSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view TrimNumberSpace(std::string_view text) {
    while (!text.empty() && IsNumberSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsNumberSpace(text.back())) text.remove_suffix(1);
    return text;
}

std::string Quoted(std::string_view text) {
    constexpr std::size_t SHOWN = 64;
    std::string out = "'" + std::string(text.substr(0, SHOWN));
    if (text.size() > SHOWN) out += "...";
    return out + "'";
}

// "+5" is a number; from_chars takes only '-'. A '+' followed by another sign is not.
std::string_view StripPlus(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // The empty result makes ToInt and ToFloat reject the text, so "+-5" does not pass as -5.
        if (text.empty() || text.front() == '-' || text.front() == '+') return {};
    }
    return text;
}

// The link's path and query: scheme, authority and fragment left out.
std::string_view PathAndQuery(std::string_view uri) {
    std::size_t start = 0;
    const std::size_t colon = uri.find(':');
    // A colon ends a scheme only if a letter starts the text and just scheme characters precede
    // the colon; in "p?t=1:2" the '?' rules it out.
    if (colon != std::string_view::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(uri[0]))) {
        bool scheme = true;
        for (std::size_t i = 1; i < colon && scheme; ++i) {
            const auto c = static_cast<unsigned char>(uri[i]);
            scheme = std::isalnum(c) || c == '+' || c == '-' || c == '.';
        }
        if (scheme) start = colon + 1;
    }
    if (uri.substr(start, 2) == "//") {
        const std::size_t pathStart = uri.find_first_of("/?#", start + 2);
        start = pathStart == std::string_view::npos ? uri.size() : pathStart;
    }
    const std::size_t fragment = uri.find('#', start);
    const std::size_t end = fragment == std::string_view::npos ? uri.size() : fragment;
    return uri.substr(start, end - start);
}

// A name starts with a word character and may contain dots; a value needs at least one character,
// so "?a=&b=2" yields only b. On failure the null pattern makes ParseQueryString return no
// parameters.
std::unique_ptr<const icu::RegexPattern> CompileQueryPattern() {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::unique_ptr<const icu::RegexPattern> pattern(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(R"([?&](\w[\w.]*)=([^?&]+))"), 0, parseError, status));
    if (U_FAILURE(status)) {
        Engine::Debug::LogError(std::string("Algorithm: the link parameter pattern failed to compile: ") +
                                u_errorName(status));
        return nullptr;
    }
    return pattern;
}

std::string GroupText(const icu::RegexMatcher& matcher, int32_t group, UErrorCode& status) {
    std::string out;
    matcher.group(group, status).toUTF8String(out);
    return out;
}

}  // namespace

const std::unique_ptr<const icu::RegexPattern> Algorithm::_regex = CompileQueryPattern();

// ---- Text ----

bool Algorithm::HasContent(std::string_view source) {
    for (std::size_t i = 0; i < source.size();) {
        const char32_t cp = NextCodePoint(source, i);
        // Malformed bytes count as content, and must be caught first because their values lie
        // outside Unicode.
        if (cp >= INVALID_BYTE_BASE || !u_isUWhiteSpace(static_cast<UChar32>(cp))) return true;
    }
    return false;
}

bool Algorithm::HasContent(const char* source) { return source != nullptr && HasContent(std::string_view(source)); }

bool Algorithm::IsEmpty(std::string_view source) { return !HasContent(source); }

bool Algorithm::IsEmpty(const char* source) { return !HasContent(source); }

int Algorithm::ToInt(std::string_view str) {
    const std::string_view text = StripPlus(TrimNumberSpace(str));
    int value = 0;
    const auto [end, error] = Engine::NumberText::Parse(text.data(), text.data() + text.size(), value);
    // Tested before the trailing-text check, so a number reported as out of range throws
    // out_of_range even if other characters follow it.
    if (error == std::errc::result_out_of_range) {
        throw std::out_of_range("ToInt: " + Quoted(str) + " is outside the 32-bit range");
    }
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        throw std::invalid_argument("ToInt: " + Quoted(str) + " is not a whole number");
    }
    return value;
}

float Algorithm::ToFloat(std::string_view str) {
    const std::string_view text = StripPlus(TrimNumberSpace(str));
    const char* first = text.data();
    const char* last = text.data() + text.size();
    float value = 0.0f;
    auto [end, error] = Engine::NumberText::Parse(first, last, value);
    if (error == std::errc::result_out_of_range) {
        // Too large or too small for float: decide with a wider parse, so that
        // tiny values still give 0 or a denormal instead of failing.
        long double wide = 0.0L;
        const auto [wideEnd, wideError] = Engine::NumberText::Parse(first, last, wide);
        end = wideEnd;
        bool overflow = false;
        if (wideError == std::errc{}) {
            // The wider type can hold values such as 1e39, which are then refused for exceeding
            // FLT_MAX.
            overflow = std::fabs(wide) > static_cast<long double>(FLT_MAX);
            value = static_cast<float>(wide);
        } else if (wideError == std::errc::result_out_of_range) {
            // Even the wide type could not hold the number, so the sign of the exponent decides:
            // "1e-99999" becomes 0 and "-1e-99999" becomes -0, while "1e99999" throws.
            const std::size_t exponent = text.find_last_of("eE");
            const bool tiny =
                exponent != std::string_view::npos && exponent + 1 < text.size() && text[exponent + 1] == '-';
            overflow = !tiny;
            value = text.front() == '-' ? -0.0f : 0.0f;
            end = last;
        }
        if (overflow) throw std::out_of_range("ToFloat: " + Quoted(str) + " is outside the float range");
        error = std::errc{};
    }
    if (text.empty() || error != std::errc{} || end != last) {
        throw std::invalid_argument("ToFloat: " + Quoted(str) + " is not a number");
    }
    return value;
}

bool Algorithm::OnlyCharactersIn(std::string_view source, std::string_view allowedChars) {
    // Sorted once for the binary search. Comparison is by whole code point, and an empty source
    // passes whatever is allowed.
    std::vector<char32_t> allowed = CodePoints(allowedChars);
    std::sort(allowed.begin(), allowed.end());
    for (std::size_t i = 0; i < source.size();) {
        if (!std::binary_search(allowed.begin(), allowed.end(), NextCodePoint(source, i))) return false;
    }
    return true;
}

// ---- Arithmetic ----

std::int64_t Algorithm::Difference(int source, int target) {
    // Widened before subtracting: the distance from INT_MIN to INT_MAX is 4294967295, too large
    // for int.
    const std::int64_t d = static_cast<std::int64_t>(source) - target;
    return d < 0 ? -d : d;
}

std::int64_t Algorithm::Multiply(int a, int b) { return static_cast<std::int64_t>(a) * b; }
// Converting to float rounds integers beyond 2^24 that it cannot represent: 16777217 becomes
// 16777216.
float Algorithm::Multiply(int a, float b) { return static_cast<float>(a) * b; }
float Algorithm::Multiply(float a, float b) { return a * b; }
float Algorithm::Plus(float a, float b) { return a + b; }
std::int64_t Algorithm::Plus(int a, int b) { return static_cast<std::int64_t>(a) + b; }
float Algorithm::Sqrt(float source) { return std::sqrt(source); }

float Algorithm::Pow(float source, float power) {
    return static_cast<float>(std::pow(static_cast<double>(source), static_cast<double>(power)));
}

float Algorithm::Round(float source) {
    // Independent of the floating-point rounding mode in force.
    if (!std::isfinite(source)) return source;
    const float lower = std::floor(source);
    const float diff = source - lower;
    if (diff < 0.5f) return lower;
    if (diff > 0.5f) return lower + 1.0f;
    // Exact halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
    return std::fmod(lower, 2.0f) == 0.0f ? lower : lower + 1.0f;
}

// Rounds towards negative infinity, so -1.5 gives -2. NaN gives 0 and values beyond the int range
// are clamped, since casting them would be undefined. The limits are compared as double because
// float cannot hold INT_MAX exactly.
int Algorithm::FloorToInt(float source) {
    if (std::isnan(source)) return 0;
    const double floored = std::floor(static_cast<double>(source));
    if (floored <= static_cast<double>(INT_MIN)) return INT_MIN;
    if (floored >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(floored);
}

// ---- Links ----

QueryParameters Algorithm::ParseQueryString(std::string_view uri) {
    if (!_regex) return {};
    const std::string_view pathAndQuery = PathAndQuery(uri);
    // ICU takes the length as int32_t, so a longer link would be given a wrong size by the cast
    // below.
    if (pathAndQuery.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
        Engine::Debug::LogWarning("Algorithm: link too long to read its parameters");
        return {};
    }
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(pathAndQuery.data(), static_cast<int32_t>(pathAndQuery.size())));
    UErrorCode status = U_ZERO_ERROR;
    // The matcher refers to `text` without copying it, so `text` must stay alive and unchanged
    // until matching ends.
    std::unique_ptr<icu::RegexMatcher> matcher(_regex->matcher(text, status));
    if (U_FAILURE(status) || !matcher) {
        Engine::Debug::LogError(std::string("Algorithm: cannot read link parameters: ") + u_errorName(status));
        return {};
    }
    std::vector<QueryParameters::Entry> entries;
    std::unordered_set<std::string> names;
    while (matcher->find(status) && U_SUCCESS(status)) {
        std::string name = GroupText(*matcher, 1, status);
        std::string value = GroupText(*matcher, 2, status);
        // A repeated name throws instead of choosing one of the values, so callers must expect an
        // exception from a malformed link.
        if (!names.insert(name).second) {
            throw std::invalid_argument("ParseQueryString: parameter " + Quoted(name) + " appears twice");
        }
        entries.emplace_back(std::move(name), std::move(value));
    }
    // An ICU error also ends the loop, so it is told apart from a normal end here and the entries
    // read so far are dropped.
    if (U_FAILURE(status)) {
        Engine::Debug::LogError(std::string("Algorithm: reading link parameters failed: ") + u_errorName(status));
        return {};
    }
    return QueryParameters(std::move(entries));
}

}  // namespace CorvaneUtils
