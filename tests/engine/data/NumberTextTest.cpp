/*
 * Checks conversion between numbers and text against tables of exact results. Parse and Format
 * work on character ranges and report an error code plus the position where they stopped, in the
 * style of std::from_chars and std::to_chars. The parsing tests check the code, the position and
 * the value, including that a failure leaves the value untouched. The formatting tests compare the
 * text character by character.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

#include "engine/data/NumberText.h"

using Engine::NumberText;

namespace {

// The count of consumed characters is not looked at for invalid text, where the position must be
// the start, and the value only matters on success.
struct ParseCase {
    std::string_view text;
    std::errc error;
    std::size_t consumed;
    double value;  // when error is none
};

std::string Formatted(double value) {
    char buffer[64];
    const auto result = NumberText::Format(buffer, buffer + sizeof buffer, value);
    EXPECT_EQ(result.ec, std::errc{});
    // Format adds no terminating zero, so the returned pointer marks where the text ends.
    return std::string(buffer, result.ptr);
}

}  // namespace

// The desktop runs these against std::from_chars, the web build against its
// C-library stand-in: both must agree with the table.
TEST(NumberText, ParsesLikeFromChars) {
    const ParseCase cases[] = {
        {"1.5", std::errc{}, 3, 1.5},
        {"-0.25", std::errc{}, 5, -0.25},
        {".5", std::errc{}, 2, 0.5},
        {"5.", std::errc{}, 2, 5.0},
        {"1e3", std::errc{}, 3, 1000.0},
        {"2.5E-2", std::errc{}, 6, 0.025},
        {"1e", std::errc{}, 1, 1.0},  // an exponent without digits is not read
        {"1e+", std::errc{}, 1, 1.0},
        {"7x", std::errc{}, 1, 7.0},
        {"12 ", std::errc{}, 2, 12.0},
        {"+1", std::errc::invalid_argument, 0, 0.0},  // no leading '+'
        {" 1", std::errc::invalid_argument, 0, 0.0},  // nor white space
        {"", std::errc::invalid_argument, 0, 0.0},
        {"-", std::errc::invalid_argument, 0, 0.0},
        {".", std::errc::invalid_argument, 0, 0.0},
        {"0x10", std::errc{}, 1, 0.0},  // hexadecimal is not the plain form
        {"1e400", std::errc::result_out_of_range, 5, 0.0},
        {"-1e400", std::errc::result_out_of_range, 6, 0.0},
    };
    for (const ParseCase& c : cases) {
        // No case expects this value, so it reveals any write made by a failed parse.
        double value = -42.0;
        const auto result = NumberText::Parse(c.text.data(), c.text.data() + c.text.size(), value);
        EXPECT_EQ(result.ec, c.error) << c.text;
        if (c.error == std::errc::invalid_argument) {
            EXPECT_EQ(result.ptr, c.text.data()) << c.text;
        } else {
            // Text that is out of range is still consumed whole: "1e400" moves the position by 5
            // although no value is stored. For "1e" only the 1 is read.
            EXPECT_EQ(static_cast<std::size_t>(result.ptr - c.text.data()), c.consumed) << c.text;
        }
        if (c.error == std::errc{}) EXPECT_EQ(value, c.value) << c.text;
        else EXPECT_EQ(value, -42.0) << c.text << ": the value stays as it was";
    }
}

// Letter case does not matter, and "infinity" must be read to its end, not just its first three
// letters. NaN never equals itself, so it needs std::isnan.
TEST(NumberText, ParsesInfinityAndNan) {
    for (std::string_view text : {"inf", "INF", "infinity", "-inf"}) {
        double value = 0.0;
        const auto result = NumberText::Parse(text.data(), text.data() + text.size(), value);
        EXPECT_EQ(result.ec, std::errc{}) << text;
        EXPECT_EQ(result.ptr, text.data() + text.size()) << text;
        EXPECT_TRUE(std::isinf(value)) << text;
    }
    const std::string_view nan = "nan";
    double value = 0.0;
    EXPECT_EQ(NumberText::Parse(nan.data(), nan.data() + nan.size(), value).ec, std::errc{});
    EXPECT_TRUE(std::isnan(value));
}

// The range depends on the target type: 1e39 is above the largest float, about 3.4e38, so f keeps
// its 3, while long double takes it. The last text has fewer digits than a double would need, but
// enough to pick the float nearest to one third.
TEST(NumberText, FloatAndLongDoubleRanges) {
    const std::string_view big = "1e39";  // beyond float, fine for double
    float f = 3.0f;
    EXPECT_EQ(NumberText::Parse(big.data(), big.data() + big.size(), f).ec, std::errc::result_out_of_range);
    EXPECT_EQ(f, 3.0f);
    long double wide = 0.0L;
    EXPECT_EQ(NumberText::Parse(big.data(), big.data() + big.size(), wide).ec, std::errc{});
    EXPECT_EQ(wide, 1e39L);
    const std::string_view third = "0.333333343267";
    EXPECT_EQ(NumberText::Parse(third.data(), third.data() + third.size(), f).ec, std::errc{});
    EXPECT_EQ(f, 1.0f / 3.0f);
}

// The shorter of the fixed and exponent forms wins, and exponents have at least two digits. So 100
// stays "100" because "1e+02" is longer, while 1e15 becomes "1e+15" instead of sixteen digits.
// Comparing text also tells -0.0 from 0.0, which are equal as numbers.
TEST(NumberText, FormatsTheShortestTextThatReadsBack) {
    const struct {
        double value;
        std::string_view text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {1.0, "1"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {123456.0, "123456"},
        {1e20, "1e+20"},
        {1.5e-7, "1.5e-07"},
        {0.001, "0.001"},  // a tie between 0.001 and 1e-03 goes to the fixed form
        {1e-5, "1e-05"},
        {100.0, "100"},
        {1e15, "1e+15"},
        {123456789012.0, "123456789012"},
        {1.0 / 3.0, "0.3333333333333333"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
    };
    for (const auto& c : cases) EXPECT_EQ(Formatted(c.value), c.text) << c.text;
    EXPECT_EQ(Formatted(std::numeric_limits<double>::infinity()), "inf");
    // "0.125" needs five characters, so two bytes must give an error rather than a shortened
    // number.
    char tiny[2];
    EXPECT_EQ(NumberText::Format(tiny, tiny + sizeof tiny, 0.125).ec, std::errc::value_too_large);
}
