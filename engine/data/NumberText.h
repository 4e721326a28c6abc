#pragma once
#include <charconv>
#include <type_traits>

namespace Engine {

/// std::from_chars / std::to_chars with the same results on every build, for
/// integers and floating point alike (plain decimal form, "C" locale). Where
/// the C++ library has the floating-point forms (the desktop) these are they;
/// the web build's library (libc++ 14) has only the integer ones, and there
/// NumberText.cpp gives the same answers from the C library.
class NumberText {
public:
    NumberText() = delete;

    template <class T>
    requires std::is_integral_v<T>
    static std::from_chars_result Parse(const char* first, const char* last, T& value) {
        return std::from_chars(first, last, value);
    }
    /// The longest decimal number (optional '-', digits with an optional
    /// point and exponent, "inf", "infinity", "nan") at `first`; no leading
    /// white space or '+'. Out of range: value unchanged, result_out_of_range.
    static std::from_chars_result Parse(const char* first, const char* last, float& value);
    static std::from_chars_result Parse(const char* first, const char* last, double& value);
    static std::from_chars_result Parse(const char* first, const char* last, long double& value);

    /// The shortest text that reads back as exactly `value`, fixed or
    /// scientific, whichever is shorter (std::to_chars without a format).
    static std::to_chars_result Format(char* first, char* last, double value);
};

}  // namespace Engine
