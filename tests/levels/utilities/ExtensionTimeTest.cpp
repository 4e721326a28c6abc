/*
 * Checks conversions between numeric stamps and UTC date values, and the day and delta arithmetic
 * on stamps. Java stamps are doubles in milliseconds since 1970-01-01 UTC, while
 * TimeStampToDateTime takes whole seconds. Expected dates are built with std::chrono through At,
 * independently of the code under test. Many rows sit one millisecond from a midnight or before
 * 1970, where flooring and truncation differ.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "levels/utilities/Extension.h"
#include "tests/levels/utilities/WarningCapture.h"

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

// 2023-11-14 22:13:20 UTC, a Tuesday.
constexpr double NOV_14_2023 = 1700000000000.0;
constexpr double MS_PER_HOUR = 3600000.0;
constexpr double MS_PER_DAY = 24 * MS_PER_HOUR;

// Builds the expected moment from midnight UTC of the date plus a time of day. No local time zone
// takes part.
Extension::DateTime At(year_month_day date, milliseconds timeOfDay = 0ms) {
    return Extension::DateTime{sys_days{date}.time_since_epoch() + timeOfDay};
}

}  // namespace

TEST(ExtensionTime, JavaTimeStampBecomesUtcDateTimeRoundedToMilliseconds) {
    struct Case {
        double stamp;
        Extension::DateTime expected;
    };
    const Case cases[] = {
        {0.0, Extension::DateTime{}},
        {NOV_14_2023, At(2023y / 11 / 14, 22h + 13min + 20s)},
        {-1.0, At(1969y / 12 / 31, 23h + 59min + 59s + 999ms)},
        {1.4, Extension::DateTime{1ms}},
        {0.5, Extension::DateTime{1ms}},  // halves away from zero
        {-0.5, Extension::DateTime{-1ms}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Extension::JavaTimeStampToDateTime(c.stamp), c.expected) << c.stamp;
    }
}

// NaN becomes the epoch, and stamps beyond the range are held at its ends: the first moment of
// year 1 or the last millisecond of year 9999. All four calls log one warning each.
TEST(ExtensionTime, StampsThatNoDateHoldsAreLoggedAndKeptInRange) {
    UtilitiesTest::WarningCapture log;
    EXPECT_EQ(Extension::JavaTimeStampToDateTime(std::nan("")), Extension::DateTime{});
    EXPECT_EQ(Extension::JavaTimeStampToDateTime(std::numeric_limits<double>::infinity()),
              At(9999y / 12 / 31, 23h + 59min + 59s + 999ms));
    EXPECT_EQ(Extension::JavaTimeStampToDateTime(-1e300), At(1y / 1 / 1));
    EXPECT_EQ(Extension::TimeStampToDateTime(std::numeric_limits<std::int64_t>::max()),
              At(9999y / 12 / 31, 23h + 59min + 59s + 999ms));
    EXPECT_EQ(log.Warnings().size(), 4u);
}

TEST(ExtensionTime, ToJavaTimeStampReadsTheClockWithoutTimeZone) {
    EXPECT_EQ(Extension::ToJavaTimeStamp(At(2023y / 11 / 14, 22h + 13min + 20s)), NOV_14_2023);
    // A local clock reading counts as if it were UTC.
    const local_time<seconds> local{local_days{2023y / 11 / 14}.time_since_epoch() + 22h + 13min + 20s};
    EXPECT_EQ(Extension::ToJavaTimeStamp(local), NOV_14_2023);
    // Sub-millisecond parts survive in this direction: 1500 microseconds give 1.5. The opposite
    // conversion rounds them away.
    EXPECT_EQ(Extension::ToJavaTimeStamp(sys_time<microseconds>{1500us}), 1.5);
    EXPECT_EQ(Extension::ToJavaTimeStamp(Extension::JavaTimeStampToDateTime(-123456789.0)), -123456789.0);
}

TEST(ExtensionTime, TimeStampCountsSeconds) {
    EXPECT_EQ(Extension::TimeStampToDateTime(1700000000), At(2023y / 11 / 14, 22h + 13min + 20s));
    EXPECT_EQ(Extension::TimeStampToDateTime(-86400), At(1969y / 12 / 31));
}

TEST(ExtensionTime, DeltasKeepTheirFraction) {
    EXPECT_DOUBLE_EQ(Extension::DeltaSecond(91500.0, 1500.0), 90.0);
    // The result is the first argument minus the second, so an older first stamp gives a negative
    // delta.
    EXPECT_DOUBLE_EQ(Extension::DeltaSecond(0.0, 1500.0), -1.5);
    EXPECT_DOUBLE_EQ(Extension::DeltaMinute(90000.0, 0.0), 1.5);
    EXPECT_DOUBLE_EQ(Extension::DeltaHour(5400000.0, 0.0), 1.5);
}

TEST(ExtensionTime, DeltaDayCountsCalendarDates) {
    struct Case {
        double newer;
        double older;
        int days;
    };
    const double midnight = 19675 * MS_PER_DAY;  // 2023-11-14 00:00 UTC
    // Counts date changes, not elapsed days. In the fourth row just over nine days pass, yet ten
    // midnights are crossed, so the result is 10. In the last row both stamps floor to day -1,
    // giving 0, while truncation would put -1 ms on day 0.
    const Case cases[] = {
        {midnight + 60000, midnight - 60000, 1},   // 23:59 to 00:01
        {midnight + MS_PER_DAY - 1, midnight, 0},  // same date
        {midnight - 1, midnight, -1},              // backwards
        {midnight + 10 * MS_PER_DAY + 5, midnight + 23 * MS_PER_HOUR, 10},
        {0.0, -1.0, 1},  // dates before 1970 floor, not truncate
        {-1.0, -MS_PER_DAY, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Extension::DeltaDay(c.newer, c.older), c.days) << c.newer << " " << c.older;
    }
}

TEST(ExtensionTime, SecondsToNextUtcDay) {
    const double midnight = 19675 * MS_PER_DAY;
    // Exactly at midnight a full day remains, so the result is 86400 and not 0.
    EXPECT_DOUBLE_EQ(Extension::DeltaSecondToNextDay(midnight), 86400.0);
    EXPECT_DOUBLE_EQ(Extension::DeltaSecondToNextDay(midnight - 1000), 1.0);
    EXPECT_DOUBLE_EQ(Extension::DeltaSecondToNextDay(midnight + 12 * MS_PER_HOUR + 500), 43199.5);
    EXPECT_DOUBLE_EQ(Extension::DeltaSecondToNextDay(-1000.0), 1.0);

    // 22:00 to 08:30 of the next date.
    EXPECT_DOUBLE_EQ(Extension::DeltaSecondToNextDayinTime(midnight + 22 * MS_PER_HOUR, 8, 30), 37800.0);
    // The target time always belongs to the next date, so asking for 00:00 at midnight means a
    // whole day ahead.
    EXPECT_DOUBLE_EQ(Extension::DeltaSecondToNextDayinTime(midnight, 0, 0), 86400.0);
}

TEST(ExtensionTime, AddMinutesMovesTheStamp) {
    EXPECT_DOUBLE_EQ(Extension::AddMinutes(0.0, 1.5), 90000.0);
    EXPECT_DOUBLE_EQ(Extension::AddMinutes(NOV_14_2023, -60.0), NOV_14_2023 - MS_PER_HOUR);
}

TEST(ExtensionTime, DayOfWeekStartsWithSundayAsOne) {
    struct Case {
        double stamp;
        int day;
    };
    // Sunday is 1 and Saturday is 7. One millisecond before the epoch is already Wednesday, so the
    // day number must be floored before taking the weekday.
    const Case cases[] = {
        {0.0, 5},                           // 1970-01-01 Thursday
        {-1.0, 4},                          // 1969-12-31 Wednesday
        {NOV_14_2023, 3},                   // Tuesday
        {NOV_14_2023 - 2 * MS_PER_DAY, 1},  // Sunday
        {NOV_14_2023 + 4 * MS_PER_DAY, 7},  // Saturday
        {19675 * MS_PER_DAY - 1, 2},        // Monday 23:59:59.999
    };
    for (const Case& c : cases) EXPECT_EQ(Extension::ToDayOfWeek(c.stamp), c.day) << c.stamp;
}
