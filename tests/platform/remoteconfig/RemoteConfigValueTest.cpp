/*
 * Pins how RemoteConfigValue converts its text to a bool, long, double or string, and how typed
 * defaults are kept as text. Text that does not parse reads as false or zero, so the number alone
 * does not tell "0" from "abc". The source is a tag fixed when the value is made: passed in,
 * Default through FromDefault, or Static for a default-constructed value.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/remoteconfig/RemoteConfigValue.h"

namespace {

using Platform::RemoteConfigSource;
using Platform::RemoteConfigValue;

RemoteConfigValue Remote(const char* text) { return RemoteConfigValue(text, RemoteConfigSource::Remote); }

TEST(RemoteConfigValue, TextToBool) {
    // The whole text must match, in either case and without trimming: " true" is false although "
    // 12 " is a valid long, and "2" is false although it is not zero.
    for (const char* yes : {"1", "true", "TRUE", "True", "t", "T", "yes", "YeS", "y", "Y", "on", "ON"})
        EXPECT_TRUE(Remote(yes).AsBool()) << yes;
    for (const char* no : {"", "0", "false", "f", "no", "off", "2", "-1", " true", "true ", "yess", "enabled", "1.0"})
        EXPECT_FALSE(Remote(no).AsBool()) << no;
}

TEST(RemoteConfigValue, TextToLongParsesOrGivesZero) {
    struct Case {
        const char* text;
        std::int64_t expected;
    };
    // Partial matches do not count: "12abc" and "3.7" give 0, not 12 or 3. The text one above the
    // int64 maximum gives 0 as well, without clamping.
    const Case cases[] = {
        {"42", 42},
        {"-7", -7},
        {"+5", 5},
        {" 12 ", 12},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"", 0},
        {"abc", 0},
        {"3.7", 0},
        {"12abc", 0},
        {"9223372036854775808", 0},
        {"true", 0},
        {"+-3", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Remote(c.text).AsLong(), c.expected) << c.text;
}

TEST(RemoteConfigValue, TextToDoubleParsesOrGivesZero) {
    struct Case {
        const char* text;
        double expected;
    };
    const Case cases[] = {
        {"1.5", 1.5}, {"-0.25", -0.25}, {"3", 3.0},     {"1e3", 1000.0}, {"+2.5", 2.5},
        {"", 0.0},    {"x", 0.0},       {"1.5.2", 0.0}, {"1,5", 0.0},    {"true", 0.0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Remote(c.text).AsDouble(), c.expected) << c.text;
}

// A default handed over as a typed value reads back as that value.
TEST(RemoteConfigValue, DefaultsKeepTheirTypedValue) {
    EXPECT_EQ(RemoteConfigValue::ToText(true), "true");
    EXPECT_EQ(RemoteConfigValue::ToText(false), "false");
    EXPECT_EQ(RemoteConfigValue::ToText(std::int64_t{-12}), "-12");
    EXPECT_EQ(RemoteConfigValue::ToText(0.1), "0.1");
    EXPECT_EQ(RemoteConfigValue::ToText(std::string("text")), "text");
    EXPECT_TRUE(RemoteConfigValue::FromDefault(true).AsBool());
    EXPECT_EQ(RemoteConfigValue::FromDefault(std::int64_t{1} << 40).AsLong(), std::int64_t{1} << 40);
    // Needs a text form with enough digits to restore the double; "0.666667" would fail here.
    EXPECT_DOUBLE_EQ(RemoteConfigValue::FromDefault(2.0 / 3.0).AsDouble(), 2.0 / 3.0);
    EXPECT_EQ(RemoteConfigValue::FromDefault(true).Source(), RemoteConfigSource::Default);
}

TEST(RemoteConfigValue, StaticValueReadsFalseZeroEmpty) {
    const RemoteConfigValue missing;
    EXPECT_EQ(missing.Source(), RemoteConfigSource::Static);
    EXPECT_FALSE(missing.AsBool());
    EXPECT_EQ(missing.AsLong(), 0);
    EXPECT_EQ(missing.AsDouble(), 0.0);
    EXPECT_EQ(missing.AsString(), "");
}

}  // namespace
