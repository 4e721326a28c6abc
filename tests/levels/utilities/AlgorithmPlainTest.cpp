/*
 * Checks the text, arithmetic and link helpers of Algorithm, mostly by running tables of inputs
 * against expected results. The loops stream the input into the failure message, so a failing row
 * can be told from its neighbours. The float parsing test changes process-wide state, ICU's
 * default locale and Extension's culture, and puts it back at its end. The link tests copy parsed
 * parameters into a vector, so order and content are compared together.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <unicode/locid.h>

#include "levels/utilities/Algorithm.h"
#include "levels/utilities/Extension.h"

using CorvaneUtils::Algorithm;
using CorvaneUtils::QueryParameters;

// ---- Text ----

TEST(AlgorithmText, ContentMeansANonWhiteSpaceCharacter) {
    struct Case {
        const char* text;
        bool content;
    };
    const Case cases[] = {
        {"", false},
        {" ", false},
        {"\t\r\n\v\f", false},
        {"\xC2\xA0", false},       // no-break space
        {"\xE3\x80\x80 ", false},  // ideographic space
        {"\xE2\x80\xA8", false},   // line separator
        {"a", true},
        {"  a  ", true},
        {"\xE2\x80\x8B", true},  // zero-width space is not white space
        {"\xFF", true},          // a stray byte is content
        {"\xC2", true},          // a cut sequence too
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Algorithm::HasContent(c.text), c.content) << c.text;
        EXPECT_EQ(Algorithm::IsEmpty(c.text), !c.content) << c.text;
        // Runs the same row with a std::string argument, which must agree with the C string result
        // above.
        EXPECT_EQ(Algorithm::HasContent(std::string(c.text)), c.content) << c.text;
    }
    // A null pointer counts as text without content, just like an empty string, so callers get an
    // answer rather than a crash.
    const char* null = nullptr;
    EXPECT_FALSE(Algorithm::HasContent(null));
    EXPECT_TRUE(Algorithm::IsEmpty(null));
}

// White space around the number, one leading sign and leading zeros are accepted. "\t0012\n" gives
// 12, so a leading zero does not switch to octal.
TEST(AlgorithmText, ToIntParsesWholeNumbers) {
    struct Case {
        const char* text;
        int value;
    };
    const Case cases[] = {
        {"42", 42}, {" -7 ", -7}, {"+5", 5}, {"\t0012\n", 12}, {"2147483647", INT_MAX}, {"-2147483648", INT_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(Algorithm::ToInt(c.text), c.value) << c.text;

    // Malformed text throws invalid_argument, and the whole string must be a number: "12a" and "1
    // 2" fail instead of yielding 12 or 1. The last entry is a full-width digit, so digits outside
    // ASCII are refused too.
    for (const char* bad :
         {"", "   ", "1.0", "abc", "1e3", "+-1", "++1", "-", "+", "0x10", "12a", "1 2", "\xEF\xBC\x91"}) {
        EXPECT_THROW(Algorithm::ToInt(bad), std::invalid_argument) << bad;
    }
    // Well-formed numbers that do not fit an int throw out_of_range instead. The first two lie one
    // past either end of the range.
    for (const char* big : {"2147483648", "-2147483649", "99999999999999999999"}) {
        EXPECT_THROW(Algorithm::ToInt(big), std::out_of_range) << big;
    }
}

TEST(AlgorithmText, ToFloatParsesDecimalsRegardlessOfCulture) {
    const icu::Locale saved = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("de", "DE"), status);  // ',' is the decimal mark there
    // Both ICU's default locale and Extension's culture are now German, so a parser that consulted
    // either one would fail on "1.5" or accept "1,5".
    Extension::SetCulture("de-DE");

    struct Case {
        const char* text;
        float value;
    };
    const Case cases[] = {
        {"1.5", 1.5f},
        {" -2.25 ", -2.25f},
        {"+3", 3.0f},
        {"1e3", 1000.0f},
        {".5", 0.5f},
        {"1e-50", 0.0f},  // too small: zero, not a failure
        {"3.4028235e38", 3.4028235e38f},
    };
    for (const Case& c : cases) EXPECT_EQ(Algorithm::ToFloat(c.text), c.value) << c.text;
    // 1e-40 is below the smallest normal float, about 1.2e-38, but above the smallest denormal,
    // about 1.4e-45. It must stay above zero, unlike 1e-50 in the table.
    EXPECT_GT(Algorithm::ToFloat("1e-40"), 0.0f);  // a denormal still parses
    EXPECT_TRUE(std::isinf(Algorithm::ToFloat("inf")));
    EXPECT_TRUE(std::isnan(Algorithm::ToFloat("nan")));

    for (const char* bad : {"", " ", "1,5", "abc", "1.5f", "--1", "+-1", "1..2", "e5"}) {
        EXPECT_THROW(Algorithm::ToFloat(bad), std::invalid_argument) << bad;
    }
    // Overflow throws, although the literal text "inf" parses to infinity. 1e99999 exceeds even a
    // double, so the failure must not depend on a wider intermediate type holding the value.
    for (const char* big : {"1e39", "-1e39", "1e99999"}) {
        EXPECT_THROW(Algorithm::ToFloat(big), std::out_of_range) << big;
    }
    // Underflow gives zero however far it goes, even where the exponent is too small for a double.
    EXPECT_EQ(Algorithm::ToFloat("1e-99999"), 0.0f);

    // A failed EXPECT does not leave the test, so these restores still run after one and later
    // tests see the earlier locale.
    icu::Locale::setDefault(saved, status);
    Extension::SetCulture("");
}

// An empty source passes with any allowed set, even an empty one, because no character breaks the
// rule. A byte-wise search would wrongly accept the row whose allowed set holds the two bytes of
// "é" in reverse order.
TEST(AlgorithmText, OnlyCharactersInComparesCharactersNotBytes) {
    struct Case {
        const char* source;
        const char* allowed;
        bool only;
    };
    const Case cases[] = {
        {"", "abc", true},
        {"", "", true},
        {"abcabc", "cba", true},
        {"abd", "abc", false},
        {"a", "", false},
        {"\xC3\xA9\xC3\xA9"
         "a",
         "a\xC3\xA9", true},              // "ééa" in "aé"
        {"\xC3\xA9", "\xA9\xC3", false},  // same bytes, different characters
        {"\xC3\xA9", "\xC3", false},
        {"0123", "0123456789", true},
        {"12.5", "0123456789", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Algorithm::OnlyCharactersIn(c.source, c.allowed), c.only) << c.source << " in " << c.allowed;
    }
}

// ---- Arithmetic ----

TEST(AlgorithmArithmetic, IntegerResultsAreExact) {
    EXPECT_EQ(Algorithm::Difference(5, 3), 2);
    EXPECT_EQ(Algorithm::Difference(3, 5), 2);
    // The true difference is 2^32 - 1, which no 32-bit int holds, so the operands must be widened
    // before subtracting, not after.
    EXPECT_EQ(Algorithm::Difference(INT_MAX, INT_MIN), 4294967295LL);
    EXPECT_EQ(Algorithm::Difference(INT_MIN, 0), 2147483648LL);
    EXPECT_EQ(Algorithm::Multiply(INT_MAX, 2), 4294967294LL);
    // INT_MIN squared is 2^62, which still fits a signed 64-bit result.
    EXPECT_EQ(Algorithm::Multiply(INT_MIN, INT_MIN), 4611686018427387904LL);
    EXPECT_EQ(Algorithm::Plus(INT_MAX, 1), 2147483648LL);
    EXPECT_EQ(Algorithm::Multiply(-6, 7), -42);
}

TEST(AlgorithmArithmetic, FloatOperations) {
    EXPECT_FLOAT_EQ(Algorithm::Multiply(3, 0.5f), 1.5f);
    EXPECT_FLOAT_EQ(Algorithm::Multiply(1.5f, 4.0f), 6.0f);
    EXPECT_FLOAT_EQ(Algorithm::Plus(0.25f, 0.5f), 0.75f);
    EXPECT_FLOAT_EQ(Algorithm::Sqrt(16.0f), 4.0f);
    EXPECT_TRUE(std::isnan(Algorithm::Sqrt(-1.0f)));
    EXPECT_EQ(Algorithm::Pow(2.0f, 10.0f), 1024.0f);
    // The expected value is computed in double and rounded once to float. EXPECT_EQ allows no
    // error here, while EXPECT_FLOAT_EQ above tolerates a few units in the last place.
    EXPECT_EQ(Algorithm::Pow(2.0f, 0.5f), static_cast<float>(std::sqrt(2.0)));
    EXPECT_EQ(Algorithm::Pow(10.0f, -1.0f), 0.1f);
}

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. 0.49999997 is the float just below a
// half, and adding 0.5 to it in float yields 1, so rounding by "add a half and floor" would fail
// that row. EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign of zero is not checked.
TEST(AlgorithmArithmetic, RoundSendsHalvesToEven) {
    struct Case {
        float value;
        float rounded;
    };
    const Case cases[] = {
        {0.5f, 0.0f},   {1.5f, 2.0f},        {2.5f, 2.0f},
        {3.5f, 4.0f},   {-0.5f, -0.0f},      {-1.5f, -2.0f},
        {-2.5f, -2.0f}, {2.4f, 2.0f},        {2.6f, 3.0f},
        {-2.6f, -3.0f}, {0.49999997f, 0.0f}, {8388609.0f, 8388609.0f},  // beyond 2^23 every float is whole
    };
    for (const Case& c : cases) EXPECT_EQ(Algorithm::Round(c.value), c.rounded) << c.value;
    EXPECT_TRUE(std::isinf(Algorithm::Round(std::numeric_limits<float>::infinity())));
}

// Converting an out-of-range float to int is undefined in C++, so large values must be clamped to
// INT_MIN or INT_MAX first and NaN mapped to 0. Flooring differs from a plain cast below zero:
// -1.2 gives -2, not -1.
TEST(AlgorithmArithmetic, FloorToIntGoesDownAndSaturates) {
    struct Case {
        float value;
        int floored;
    };
    const Case cases[] = {
        {1.7f, 1},         {-1.2f, -2},        {-0.0f, 0},
        {3.0f, 3},         {-3.0f, -3},        {1e10f, INT_MAX},
        {-1e10f, INT_MIN}, {std::nanf(""), 0}, {std::numeric_limits<float>::infinity(), INT_MAX},
    };
    for (const Case& c : cases) EXPECT_EQ(Algorithm::FloorToInt(c.value), c.floored) << c.value;
}

// ---- Links ----

namespace {

std::vector<QueryParameters::Entry> Entries(const QueryParameters& p) { return {p.begin(), p.end()}; }

}  // namespace

TEST(AlgorithmLinks, ParametersOfPathAndQueryInOrder) {
    using E = std::vector<QueryParameters::Entry>;
    struct Case {
        const char* uri;
        E expected;
    };
    // Either '?' or '&' starts a parameter, and the first '=' ends its name, so "a=1=2" yields a
    // with the value "1=2". Names and values come back as written, without percent-decoding.
    const Case cases[] = {
        {"https://example.com/path?level=5&mode=draw", {{"level", "5"}, {"mode", "draw"}}},
        {"myapp://open?ref=abc%20def#frag=1", {{"ref", "abc%20def"}}},  // kept escaped; no fragment
        {"https://e.com/?a.b=1&_x=2", {{"a.b", "1"}, {"_x", "2"}}},
        {"https://e.com/?.a=1", {}},              // a name starts with a word character
        {"https://e.com/?a=&b=2", {{"b", "2"}}},  // an empty value is no parameter
        {"https://e.com/?a=1?b=2", {{"a", "1"}, {"b", "2"}}},
        {"https://e.com/?a=1=2", {{"a", "1=2"}}},
        {"https://e.com/?\xC3\xA9t\xC3\xA9=1", {{"\xC3\xA9t\xC3\xA9", "1"}}},  // Unicode word characters
        {"https://e.com/?%C3%A9=1", {}},
        {"https://host.example?x=1", {{"x", "1"}}},
        {"https://user@host:8080/p?x=1", {{"x", "1"}}},
        {"https://a&k=v.example/p", {}},                        // the host is not searched
        {"https://e.com/a&b=c?d=e", {{"b", "c"}, {"d", "e"}}},  // the path is
        {"https://e.com/p", {}},
        {"?a=1", {{"a", "1"}}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Entries(Algorithm::ParseQueryString(c.uri)), c.expected) << c.uri;
}

// The three lookups treat a missing name differently: At throws, Contains returns false, and Find
// returns a pointer that is compared with null before it is read.
TEST(AlgorithmLinks, ResultIsAReadOnlyLookup) {
    const QueryParameters p = Algorithm::ParseQueryString("game://play?chapter=Human&level=12");
    ASSERT_EQ(p.Size(), 2u);
    EXPECT_EQ(p.At("level"), "12");
    ASSERT_NE(p.Find("chapter"), nullptr);
    EXPECT_EQ(*p.Find("chapter"), "Human");
    EXPECT_FALSE(p.Contains("Level"));  // names are case-sensitive
    EXPECT_THROW(p.At("missing"), std::out_of_range);
}

// Duplicates are rejected rather than the first or last one winning. The second link repeats x
// once in the path and once in the query, which share one set of names.
TEST(AlgorithmLinks, ARepeatedNameFails) {
    EXPECT_THROW(Algorithm::ParseQueryString("https://e.com/?x=1&y=2&x=3"), std::invalid_argument);
    EXPECT_THROW(Algorithm::ParseQueryString("https://e.com/x&x=1?x=2"), std::invalid_argument);
}

// A matcher that recurses for each character would run out of stack on this 2 MiB value. The short
// parameter after it shows that scanning carries on past the long one.
TEST(AlgorithmLinks, HugeLinksDoNotExhaustTheStack) {
    const std::string value(2 * 1024 * 1024, 'v');
    const QueryParameters p = Algorithm::ParseQueryString("https://e.com/?big=" + value + "&n=1");
    ASSERT_EQ(p.Size(), 2u);
    EXPECT_EQ(p.At("big").size(), value.size());
    EXPECT_EQ(p.At("n"), "1");
}
