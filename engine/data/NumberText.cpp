/*
 * Converts between character ranges and floating-point numbers, in one of two ways chosen at
 * compile time. Where the library has the floating-point forms, calls pass straight through.
 * Otherwise Parse measures the number with NumberEnd and gives a copy to the strto functions,
 * while Format builds the text from snprintf digits. That fallback relies on the "C" numeric
 * locale, because those C functions follow the current locale's decimal point.
 */
#include "engine/data/NumberText.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Engine {

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L

std::from_chars_result NumberText::Parse(const char* first, const char* last, float& value) {
    return std::from_chars(first, last, value);
}
std::from_chars_result NumberText::Parse(const char* first, const char* last, double& value) {
    return std::from_chars(first, last, value);
}
std::from_chars_result NumberText::Parse(const char* first, const char* last, long double& value) {
    return std::from_chars(first, last, value);
}
std::to_chars_result NumberText::Format(char* first, char* last, double value) {
    return std::to_chars(first, last, value);
}

#else

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The word must be in lower case, since only the text is lowered. The end is tested before each
// character is read.
bool StartsWithWord(const char* at, const char* last, const char* word) {
    for (; *word; ++word, ++at)
        if (at == last || Lower(*at) != *word) return false;
    return true;
}

// End of the longest number that from_chars would read at `first`, or first
// when there is none.
const char* NumberEnd(const char* first, const char* last) {
    const char* p = first;
    if (p != last && *p == '-') ++p;
    // Tried before "inf", which would otherwise match and leave "inity" unread.
    if (StartsWithWord(p, last, "infinity")) return p + 8;
    if (StartsWithWord(p, last, "inf")) return p + 3;
    if (StartsWithWord(p, last, "nan")) {
        const char* q = p + 3;
        if (q != last && *q == '(') {
            const char* r = q + 1;
            while (r != last && (IsDigit(*r) || (Lower(*r) >= 'a' && Lower(*r) <= 'z') || *r == '_')) ++r;
            // Without the closing bracket only the word counts: "nan(1)" takes six characters,
            // "nan(1" takes three.
            if (r != last && *r == ')') return r + 1;
        }
        return q;
    }
    // Set by a digit on either side of the point, so ".5" and "5." are numbers but "." and "-" are
    // not.
    bool digits = false;
    while (p != last && IsDigit(*p)) ++p, digits = true;
    if (p != last && *p == '.') {
        ++p;
        while (p != last && IsDigit(*p)) ++p, digits = true;
    }
    if (!digits) return first;
    if (p != last && (*p == 'e' || *p == 'E')) {
        // Looks ahead with q and moves p only when a digit follows: "2e+" ends after the "2".
        const char* q = p + 1;
        if (q != last && (*q == '+' || *q == '-')) ++q;
        if (q != last && IsDigit(*q)) {
            while (q != last && IsDigit(*q)) ++q;
            p = q;
        }
    }
    return p;
}

template <class T, class Convert>
std::from_chars_result ParseWith(const char* first, const char* last, T& value, Convert convert) {
    const char* end = NumberEnd(first, last);
    if (end == first) return {first, std::errc::invalid_argument};
    // The strto functions need a terminating zero, which the range may lack. Cutting at end also
    // stops them from reading more than from_chars would: "0x10" gives 0, not 16.
    const std::string text(first, end);
    // The strto functions set errno on failure but do not clear it on success.
    errno = 0;
    char* stop = nullptr;
    const T parsed = convert(text.c_str(), &stop);
    if (errno == ERANGE) {
        // Overflow, or underflow past the smallest denormal: like from_chars,
        // leave the value alone. A denormal that was reached is a result.
        if (std::isinf(parsed) || parsed == T(0)) return {end, std::errc::result_out_of_range};
    }
    value = parsed;
    return {end, std::errc{}};
}

}  // namespace

std::from_chars_result NumberText::Parse(const char* first, const char* last, float& value) {
    return ParseWith(first, last, value, [](const char* s, char** e) { return std::strtof(s, e); });
}
std::from_chars_result NumberText::Parse(const char* first, const char* last, double& value) {
    return ParseWith(first, last, value, [](const char* s, char** e) { return std::strtod(s, e); });
}
std::from_chars_result NumberText::Parse(const char* first, const char* last, long double& value) {
    return ParseWith(first, last, value, [](const char* s, char** e) { return std::strtold(s, e); });
}

std::to_chars_result NumberText::Format(char* first, char* last, double value) {
    std::string text;
    if (std::isnan(value)) {
        text = std::signbit(value) ? "-nan" : "nan";
    } else if (std::isinf(value)) {
        text = value < 0 ? "-inf" : "inf";
    } else if (value == 0.0) {
        // -0.0 equals 0.0, so only the sign bit tells them apart.
        text = std::signbit(value) ? "-0" : "0";
    } else {
        // Shortest digits that read back exactly, from the scientific form.
        char buffer[64];
        // Counts significant digits. Seventeen are enough for any double, so the buffer holds an
        // exact form when the loop ends; 0.1 already stops at one digit, "1e-01".
        int precision = 1;
        for (; precision <= 17; ++precision) {
            std::snprintf(buffer, sizeof buffer, "%.*e", precision - 1, value);
            if (std::strtod(buffer, nullptr) == value) break;
        }
        const std::string sci(buffer);
        const bool negative = sci[0] == '-';
        const std::size_t ePos = sci.find('e');
        std::string digits;
        for (std::size_t i = negative ? 1 : 0; i < ePos; ++i)
            if (sci[i] != '.') digits += sci[i];
        while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
        const int exponent = std::atoi(sci.c_str() + ePos + 1);
        const std::string sign = negative ? "-" : "";

        // Scientific: d[.ddd]e±XX.
        std::string scientific = sign + digits.substr(0, 1);
        if (digits.size() > 1) scientific += "." + digits.substr(1);
        char exp[8];
        std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
        scientific += exp;

        // Fixed: the digits with the point moved, zeros filled in.
        std::string fixed = sign;
        const int count = static_cast<int>(digits.size());
        if (exponent < 0) {
            // 0.00125 has digits "125" and exponent -3, so two zeros follow the point.
            fixed += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        } else if (exponent + 1 >= count) {
            // 1500 has digits "15" and exponent 3, so two zeros are appended.
            fixed += digits + std::string(static_cast<std::size_t>(exponent + 1 - count), '0');
        } else {
            // 12.5 has digits "125" and exponent 1, so the point goes after two digits.
            fixed += digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
                     digits.substr(static_cast<std::size_t>(exponent + 1));
        }
        // A tie goes to the fixed form: 10000 stays "10000" against "1e+04", but 100000 becomes
        // "1e+05".
        text = fixed.size() <= scientific.size() ? fixed : scientific;
    }
    // Nothing is written when the text does not fit. On success no terminating zero is added.
    if (static_cast<std::size_t>(last - first) < text.size()) return {last, std::errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc{}};
}

#endif

}  // namespace Engine
