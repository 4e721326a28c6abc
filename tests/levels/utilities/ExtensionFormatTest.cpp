/*
 * Pins the exact text Extension produces for numbers, durations and dates. Number and date
 * formatting looks for its culture in order: an explicit locale argument, then the one given to
 * SetCulture, then ICU's default locale. The culture and the default locale are process-wide, so
 * tests that change them hold a DefaultLocaleGuard. Duration formatters take just a count of
 * seconds, round it to milliseconds and then drop the parts their format leaves out.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "levels/utilities/Extension.h"
#include "tests/levels/utilities/WarningCapture.h"

namespace {

// ICU's grouping space for French and the space before a 12-hour day period.
const std::string NARROW_NBSP = "\u202F";

// Puts ICU's default locale back after a test changes it.
class DefaultLocaleGuard {
public:
    // The copy is taken at construction, so the guard must be declared before the test sets
    // another default locale.
    DefaultLocaleGuard() : saved(icu::Locale::getDefault()) {}
    // Runs on every way out of the test scope, including the early return of a failed ASSERT. It
    // also clears the chosen culture, which would otherwise outrank the restored default in later
    // tests.
    ~DefaultLocaleGuard() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(saved, status);
        Extension::SetCulture("");
    }

private:
    icu::Locale saved;
};

}  // namespace

// ---- Numbers ----

TEST(ExtensionNumbers, FullNumberGroupsAndDropsDecimalsPerCulture) {
    struct Case {
        const char* locale;
        double value;
        std::string expected;
    };
    // Grouping follows the culture, not a fixed width: hi-IN groups the last three digits and then
    // pairs, giving 12,34,567. The es-ES row matters because that locale's own data leaves
    // four-digit numbers ungrouped, so the formatter has to override it.
    const Case cases[] = {
        {"en-US", 1234567, "1,234,567"},
        {"de-DE", 1234567, "1.234.567"},
        {"fr-FR", 1234567, "1" + NARROW_NBSP + "234" + NARROW_NBSP + "567"},
        {"hi-IN", 1234567, "12,34,567"},
        {"es-ES", 1234, "1.234"},  // grouped from four digits, like the other cultures
        {"en-US", 999, "999"},
        {"en-US", 1234.5, "1,235"},  // halves away from zero
        {"en-US", 2.5, "3"},
        {"en-US", -2.5, "-3"},
        {"en-US", 1234.49, "1,234"},
        {"en-US", -0.3, "0"},  // no "-0"
        {"en_US", 0, "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Extension::ToFullNumberString(c.value, c.locale), c.expected) << c.locale << " " << c.value;
    }
    EXPECT_EQ(Extension::ToFullNumberString(-1234567, "de-DE"), "-1.234.567");
    // INT_MIN has no positive counterpart in int, so the sign cannot be handled by negating the
    // value in that type.
    EXPECT_EQ(Extension::ToFullNumberString(INT_MIN, "en-US"), "-2,147,483,648");
    EXPECT_EQ(Extension::ToFullNumberString(16777216.0f, "en-US"), "16,777,216");
    // The float overload rounds halves away from zero too, so 0.5 becomes 1, whereas rounding to
    // even would give 0.
    EXPECT_EQ(Extension::ToFullNumberString(0.5f, "en-US"), "1");
}

TEST(ExtensionNumbers, ShortNumberSwitchesToThousandsAtOneHundredThousand) {
    struct IntCase {
        int value;
        std::string expected;
    };
    // Integers are cut, not rounded: 100999 / 1000 gives 100. Negative values never reach the
    // threshold of 100000, so -500000 keeps its full form.
    const IntCase ints[] = {
        {99999, "99,999"},     {100000, "100K"}, {100999, "100K"},    // truncated
        {123456, "123K"},      {999999, "999K"}, {1234567, "1234K"},  // millions stay in K, ungrouped
        {-500000, "-500,000"}, {0, "0"},
    };
    for (const IntCase& c : ints) EXPECT_EQ(Extension::ToShortNumberString(c.value, "en-US"), c.expected) << c.value;

    struct DoubleCase {
        double value;
        std::string expected;
    };
    // Floating values are rounded to the nearest thousand, unlike the integers above: 123500 is
    // 123.5 thousands and becomes 124K. The threshold is tested before rounding, so 99999.6 takes
    // the full-number path and only then rounds up to 100,000.
    const DoubleCase doubles[] = {
        {99999.0, "99,999"},  {100000.0, "100K"},
        {123499.0, "123K"},   {123500.0, "124K"},  // nearest whole thousand, halves up
        {99999.6, "100,000"},                      // still below the threshold
        {1e6, "1000K"},
    };
    for (const DoubleCase& c : doubles) {
        EXPECT_EQ(Extension::ToShortNumberString(c.value, "en-US"), c.expected) << c.value;
    }
    EXPECT_EQ(Extension::ToShortNumberString(99999.0f, "en-US"), "99,999");
    EXPECT_EQ(Extension::ToShortNumberString(100000.0f, "en-US"), "100K");
    // 150.5 thousands becomes 151, which shows that float follows the double rule. Truncation or
    // rounding to even would give 150.
    EXPECT_EQ(Extension::ToShortNumberString(150500.0f, "en-US"), "151K");
    EXPECT_EQ(Extension::ToShortNumberString(99999, "de-DE"), "99.999");
}

TEST(ExtensionNumbers, CultureFollowsTheDeviceUnlessChosen) {
    // Declared first so that the German default set below is undone even if the ASSERT returns
    // early.
    DefaultLocaleGuard guard;
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("de", "DE"), status);
    ASSERT_TRUE(U_SUCCESS(status));
    EXPECT_EQ(Extension::CurrentCulture(), "de_DE");
    EXPECT_EQ(Extension::ToFullNumberString(1234), "1.234");
    EXPECT_EQ(Extension::ToShortNumberString(99999.0), "99.999");

    // A chosen culture outranks the German device locale, which stays in place. The name is passed
    // with a hyphen and reported back with an underscore.
    Extension::SetCulture("en-US");
    EXPECT_EQ(Extension::CurrentCulture(), "en_US");
    EXPECT_EQ(Extension::ToFullNumberString(1234.0f), "1,234");
    // An explicit locale wins over both.
    EXPECT_EQ(Extension::ToFullNumberString(1234, "de-CH"), "1’234");

    // Clearing the choice falls back to the device locale, still German at this point, so the dot
    // separator returns.
    Extension::SetCulture("");
    EXPECT_EQ(Extension::ToFullNumberString(1234), "1.234");
}

// The minimum of two digits counts digits only, so -7 becomes "-07" with the sign outside the
// padding. Longer numbers are not cut.
TEST(ExtensionNumbers, TwoDigitNumbers) {
    struct Case {
        int value;
        std::string expected;
    };
    const Case cases[] = {
        {0, "00"}, {7, "07"}, {9, "09"}, {10, "10"}, {123, "123"}, {-7, "-07"}, {-12, "-12"}, {INT_MIN, "-2147483648"},
    };
    for (const Case& c : cases) EXPECT_EQ(Extension::To2DigitNumber(c.value), c.expected) << c.value;
}

// Commas go between items only, and the items themselves are not grouped: 30000 stays free of a
// separator that would read as another item.
TEST(ExtensionNumbers, ListIntToStringJoinsWithCommas) {
    EXPECT_EQ(Extension::ListIntToString({}), "");
    EXPECT_EQ(Extension::ListIntToString({5}), "5");
    EXPECT_EQ(Extension::ListIntToString({1, -2, 30000}), "1,-2,30000");
}

// ---- Durations ----

TEST(ExtensionDurations, EachFormatKeepsItsParts) {
    using Format = std::string (*)(double);
    // Each row carries a pointer to the formatter under test, so one loop covers them all. The
    // name is there for the failure message, since a function pointer would not print usefully.
    struct Case {
        const char* name;
        Format format;
        double seconds;
        std::string expected;
    };
    constexpr double DAY = 86400;
    // Rounding to milliseconds comes before splitting into parts: 59.9996 s becomes 60000 ms and
    // carries into "01:00", while 59.9994 s becomes 59999 ms and shows "00:59". The withDay format
    // reads days:hours:minutes, so 2 days 03:04:05 prints as "2:03:04" with the seconds dropped.
    // The adaptive formats change shape at exactly one day.
    const Case cases[] = {
        {"short", &Extension::ToShortTimeString, 0, "00:00"},
        {"short", &Extension::ToShortTimeString, 65, "01:05"},
        {"short", &Extension::ToShortTimeString, 3599, "59:59"},
        {"short", &Extension::ToShortTimeString, 3725, "02:05"},     // hours dropped
        {"short", &Extension::ToShortTimeString, 59.9996, "01:00"},  // nearest millisecond first
        {"short", &Extension::ToShortTimeString, 59.9994, "00:59"},
        {"full", &Extension::ToFullTimeString, 3599, "0:59:59"},
        {"full", &Extension::ToFullTimeString, 3600, "1:00:00"},
        {"full", &Extension::ToFullTimeString, DAY - 1, "23:59:59"},
        {"full", &Extension::ToFullTimeString, DAY + 3661, "1:01:01"},  // days dropped
        {"withDay", &Extension::ToFullTimeStringWithDay, 0, "0:00:00"},
        {"withDay", &Extension::ToFullTimeStringWithDay, 2 * DAY + 3 * 3600 + 4 * 60 + 5, "2:03:04"},
        {"withDay", &Extension::ToFullTimeStringWithDay, 12 * DAY, "12:00:00"},
        {"withDaySecond", &Extension::ToFullTimeStringWithDaySecond, 0, "0d 00:00:00"},
        {"withDaySecond", &Extension::ToFullTimeStringWithDaySecond, DAY, "1d 00:00:00"},
        {"withDaySecond", &Extension::ToFullTimeStringWithDaySecond, 2 * DAY + 3 * 3600 + 4 * 60 + 5, "2d 03:04:05"},
        {"fullAdaptive", &Extension::ToFullAdaptiveTimeString, DAY, "1d 00:00:00"},
        {"fullAdaptive", &Extension::ToFullAdaptiveTimeString, DAY - 1, "23:59:59"},
        {"fullAdaptive", &Extension::ToFullAdaptiveTimeString, 0, "0:00:00"},
        {"shortAdaptive", &Extension::ToShortAdaptiveTimeString, 3599, "0:59:59"},
        {"shortAdaptive", &Extension::ToShortAdaptiveTimeString, DAY - 1, "23:59:59"},
        {"shortAdaptive", &Extension::ToShortAdaptiveTimeString, DAY, "1d 00h"},
        {"shortAdaptive", &Extension::ToShortAdaptiveTimeString, 2 * DAY + 3 * 3600 + 59 * 60, "2d 03h"},
        {"allHour", &Extension::ToAllHourTimeString, 0, "00:00:00"},
        {"allHour", &Extension::ToAllHourTimeString, 3661, "01:01:01"},
        {"allHour", &Extension::ToAllHourTimeString, 25 * 3600, "25:00:00"},
        {"allHour", &Extension::ToAllHourTimeString, 100 * 3600 + 59, "100:00:59"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.format(c.seconds), c.expected) << c.name << " " << c.seconds;
}

// The sign belongs to the whole duration and is written once, before the first part. It is decided
// after rounding: -0.0001 s is -0.1 ms, which rounds to zero and so has no sign.
TEST(ExtensionDurations, NegativeDurationsPutTheSignInFront) {
    EXPECT_EQ(Extension::ToShortTimeString(-65), "-01:05");
    EXPECT_EQ(Extension::ToFullTimeString(-3661), "-1:01:01");
    EXPECT_EQ(Extension::ToFullAdaptiveTimeString(-86400), "-1d 00:00:00");
    EXPECT_EQ(Extension::ToShortAdaptiveTimeString(-59), "-0:00:59");
    EXPECT_EQ(Extension::ToAllHourTimeString(-90000), "-25:00:00");
    EXPECT_EQ(Extension::ToShortTimeString(-0.0001), "00:00");  // rounds to no time at all
}

// NaN is shown as zero, and infinities are held at the longest span of their sign. The "48:05" of
// the short format is the tail of the same 10675199d 02:48:05, with days and hours dropped. Each
// of the three calls logs one warning.
TEST(ExtensionDurations, NotANumberOrEndlessIsLoggedNotFatal) {
    UtilitiesTest::WarningCapture log;
    EXPECT_EQ(Extension::ToFullTimeString(std::nan("")), "0:00:00");
    EXPECT_EQ(Extension::ToShortTimeString(std::numeric_limits<double>::infinity()), "48:05");
    EXPECT_EQ(Extension::ToFullAdaptiveTimeString(-std::numeric_limits<double>::infinity()), "-10675199d 02:48:05");
    EXPECT_EQ(log.Warnings().size(), 3u);
}

// ---- Dates ----

TEST(ExtensionDates, LongDateAndLongTimeOfTheUtcMoment) {
    struct Case {
        const char* locale;
        std::string expected;
    };
    const Case cases[] = {
        {"en-US", "Tuesday, November 14, 2023 10:13:20" + NARROW_NBSP + "PM"},
        {"de-DE", "Dienstag, 14. November 2023 22:13:20"},
        {"fr-FR", "mardi 14 novembre 2023 22:13:20"},
    };
    for (const Case& c : cases) {
        // The stamp is in milliseconds since 1970. 1700000000 s is 19675 whole days plus 80000 s,
        // and 80000 s is 22:13:20, shown as 10:13:20 PM in the 12-hour culture.
        EXPECT_EQ(Extension::ToFullDateTimeString(1700000000000.0, c.locale), c.expected) << c.locale;
    }
}

TEST(ExtensionDates, DeviceTimeZoneDoesNotShiftTheDate) {
    // createDefault returns a copy the caller owns, and adoptDefault takes ownership of what it is
    // given. That is why the pointer is released, not just read, when the zone is put back.
    std::unique_ptr<icu::TimeZone> saved(icu::TimeZone::createDefault());
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Pacific/Kiritimati"));  // UTC+14
    const std::string text = Extension::ToFullDateTimeString(0.0, "en-GB");
    icu::TimeZone::adoptDefault(saved.release());
    // Checked after the zone is restored. Had the device zone been applied, the time would read
    // 14:00:00.
    EXPECT_EQ(text, "Thursday, 1 January 1970 00:00:00");
}

TEST(ExtensionDates, FollowsTheChosenCulture) {
    DefaultLocaleGuard guard;
    Extension::SetCulture("de-DE");
    EXPECT_EQ(Extension::ToFullDateTimeString(1700000000000.0), "Dienstag, 14. November 2023 22:13:20");
}
