/*
 * Checks the stored form of date-times and how it behaves when the time zone changes. A DateTime
 * holds ticks and a kind; its stored text is one signed 64-bit number with the kind in the top
 * bits, and local times are turned into UTC ticks on the way out and back into wall-clock ticks on
 * the way in. The tests switch the process time zone through ScopedTimeZone, and the last ones
 * follow the text through the player settings.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/log/Debug.h"
#include "services/prefs/CorvanePlayerPrefs.h"
#include "services/prefs/DateTime.h"
#include "services/prefs/SDKPlayerPrefs.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedTimeZone.h"
#include "tests/support/SdkSandbox.h"

namespace {

using namespace std::chrono;
using SdkTest::ScopedTimeZone;
using ZendrikSDK::DateTime;
using ZendrikSDK::DateTimeKind;

// 2000-01-01 00:00:00 UTC.
constexpr std::int64_t Y2K_TICKS = 630'822'816'000'000'000;
const sys_seconds Y2K{seconds(946'684'800)};
// One tick is 100 ns, so an hour is 36,000,000,000 ticks.
constexpr std::int64_t HOUR = 3600 * DateTime::TICKS_PER_SECOND;

// The stored form is the .NET DateTime.ToBinary value: golden texts.
TEST(DateTimeStoredText, MatchesTheBinaryConvention) {
    ScopedTimeZone zone("Asia/Tokyo");
    // An unspecified kind sets no top bits, so the text is the bare tick count.
    EXPECT_EQ(DateTime(Y2K_TICKS, DateTimeKind::Unspecified).ToStoredText(), "630822816000000000");
    // The UTC kind sets bit 62: 4611686018427387904 + 630822816000000000 = 5242508834427387904.
    EXPECT_EQ(DateTime(Y2K_TICKS, DateTimeKind::Utc).ToStoredText(), "5242508834427387904");
    // Local: UTC ticks with the top bit set, hence negative.
    EXPECT_EQ(DateTime::FromSystemClock(Y2K, DateTimeKind::Local).ToStoredText(), "-8592549220854775808");
    EXPECT_EQ(DateTime::MinValue().ToStoredText(), "0");
}

// The same instant written as a local time gives the same text in every
// zone, and reads back as that zone's wall-clock time.
TEST(DateTimeStoredText, LocalTimeKeepsTheInstantAcrossZones) {
    struct Case {
        const char* zone;
        std::int64_t offsetTicks;  // at 2000-01-01 (winter in the north)
    };
    const Case cases[] = {{"UTC", 0}, {"Asia/Tokyo", 9 * HOUR}, {"America/New_York", -5 * HOUR}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        ScopedTimeZone zone(c.zone);
        const DateTime local = DateTime::FromSystemClock(Y2K, DateTimeKind::Local);
        // Ticks() is the wall clock, so Tokyo shows nine hours more than UTC for the same instant
        // and New York five hours less.
        EXPECT_EQ(local.Ticks(), Y2K_TICKS + c.offsetTicks);
        EXPECT_EQ(local.ToStoredText(), "-8592549220854775808");
        // The fixed text is parsed rather than the one just produced, so an error made alike in
        // writing and reading cannot cancel itself out.
        const auto back = DateTime::ParseStoredText("-8592549220854775808");
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, local);
        EXPECT_EQ(back->ToSystemClock(), DateTime::TimePoint(Y2K));
    }
}

TEST(DateTimeStoredText, NowIsStoredAsALocalTimeAndSoNegative) {
    const std::string text = DateTime::Now().ToStoredText();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.front(), '-');
}

TEST(DateTimeStoredText, DaylightSavingOffsetFollowsTheDate) {
    ScopedTimeZone zone("America/New_York");
    // Noon UTC on 1 July is 08:00 in New York. Daylight saving makes the offset -4 hours there,
    // against -5 in January, so using a fixed or current offset would fail for part of the year.
    const sys_seconds midsummer = sys_days{2021y / July / 1} + hours(12);
    const DateTime local = DateTime::FromSystemClock(midsummer, DateTimeKind::Local);
    EXPECT_EQ(local.Ticks() - local.ToUniversalTime().Ticks(), -4 * HOUR);
    const auto back = DateTime::ParseStoredText(local.ToStoredText());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->ToSystemClock(), DateTime::TimePoint(midsummer));
}

// Turning the first local tick into UTC in Tokyo goes below tick 0, and turning the last one into
// UTC in New York goes past the maximum. Both must still come back as the same value, although the
// stored UTC ticks lie outside the normal range.
TEST(DateTimeStoredText, ExtremesSurviveAZoneEastAndWestOfUtc) {
    for (const char* name : {"Asia/Tokyo", "America/New_York"}) {
        SCOPED_TRACE(name);
        ScopedTimeZone zone(name);
        for (const DateTime value :
             {DateTime(0, DateTimeKind::Local), DateTime(DateTime::MAX_TICKS, DateTimeKind::Local),
              DateTime(DateTime::MAX_TICKS, DateTimeKind::Utc)}) {
            const auto back = DateTime::ParseStoredText(value.ToStoredText());
            ASSERT_TRUE(back.has_value()) << value.ToStoredText();
            EXPECT_EQ(*back, value);
        }
    }
}

TEST(DateTimeStoredText, ParsesOnlyValidDateTimes) {
    struct Case {
        const char* text;
        std::optional<DateTime> expected;
    };
    // The whole text has to be a number within range; white space around it is allowed, but not a
    // letter or a fraction after the digits. An accepted number also brings its kind back from the
    // top bits.
    const Case cases[] = {
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"12x", std::nullopt},
        {"1.5", std::nullopt},
        {"9223372036854775808", std::nullopt},  // past 64 bits
        {"3155378976000000000", std::nullopt},  // one tick past 9999-12-31
        {"0", DateTime::MinValue()},
        {" 630822816000000000\n", DateTime(Y2K_TICKS, DateTimeKind::Unspecified)},
        {"5242508834427387904", DateTime(Y2K_TICKS, DateTimeKind::Utc)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DateTime::ParseStoredText(c.text), c.expected);
    }
}

TEST(DateTimeStoredText, TopBitsElevenReadAsLocal) {
    ScopedTimeZone zone("UTC");
    // Sets both top bits, whereas the text written for a local time sets just the highest. The UTC
    // zone keeps the offset at zero, so the ticks can be compared unchanged.
    const auto value = DateTime::FromBinary(static_cast<std::int64_t>(0xC000'0000'0000'0000ULL | Y2K_TICKS));
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->Kind(), DateTimeKind::Local);
    EXPECT_EQ(value->Ticks(), Y2K_TICKS);
}

TEST(DateTimeValue, ElapsedTimeBetweenStoredTimesIgnoresAZoneChange) {
    ScopedTimeZone zone("UTC");
    const std::string stored = DateTime::FromSystemClock(Y2K, DateTimeKind::Local).ToStoredText();
    // Stands for the device moving while the text is in storage. ScopedTimeZone above still covers
    // the rest of the test.
    ScopedTimeZone::Set("Asia/Tokyo");
    const auto before = DateTime::ParseStoredText(stored);
    ASSERT_TRUE(before.has_value());
    const DateTime after = DateTime::FromSystemClock(Y2K + hours(3), DateTimeKind::Local);
    // Written at 00:00 by a UTC wall clock, read back as 09:00 Tokyo time.
    EXPECT_EQ(before->Ticks(), Y2K_TICKS + 9 * HOUR);
    // In Tokyo the two times read 09:00 and 12:00, which is 3 hours. Had the stored time kept its
    // 00:00 wall clock, the result would be 12 hours.
    EXPECT_EQ(DateTime::Between(*before, after), duration_cast<DateTime::Duration>(hours(3)));
}

TEST(DateTimeValue, ToStringShowsTheWallClock) {
    // 61 seconds carry over into the minutes, so 13 hours and 61 seconds show as 13:01:01.
    EXPECT_EQ(DateTime(Y2K_TICKS + 13 * HOUR + 61 * DateTime::TICKS_PER_SECOND, DateTimeKind::Utc).ToString(),
              "2000-01-01 13:01:01");
    EXPECT_EQ(DateTime::MinValue().ToString(), "0001-01-01 00:00:00");
}

// A date-time written in one zone reads back as the same instant after the
// device moved to another.
TEST(StoredDateTime, FirstOpenReadsTheSameInstantAfterAZoneChange) {
    SdkTest::SdkSandbox sandbox;
    ScopedTimeZone zone("UTC");
    // The system clock may be finer than a tick. Rounding down first lets the later comparison be
    // exact, since storage cannot keep the rest.
    const auto written = floor<DateTime::Duration>(system_clock::now());
    ZendrikSDK::CorvanePlayerPrefs::FirstOpen(DateTime::FromSystemClock(written));

    ScopedTimeZone::Set("Asia/Tokyo");
    const DateTime read = ZendrikSDK::CorvanePlayerPrefs::FirstOpen();
    EXPECT_EQ(read.Kind(), DateTimeKind::Local);
    EXPECT_EQ(read.ToSystemClock(), written);
    // With the UTC kind the ticks are those of the instant itself, so the value read in Tokyo must
    // lie nine hours above them.
    EXPECT_EQ(read.Ticks(), DateTime::FromSystemClock(written, DateTimeKind::Utc).Ticks() + 9 * HOUR);
}

TEST(StoredDateTime, AbsentEmptyOrCorruptTextReadsAsTheDefault) {
    SdkTest::SdkSandbox sandbox;
    LogCapture log;
    const DateTime def(Y2K_TICKS, DateTimeKind::Utc);
    EXPECT_EQ(ZendrikSDK::SDKPlayerPrefs::GetDateTime("some_time", def), def);
    Engine::PlayerPrefs::SetString("some_time", "");
    EXPECT_EQ(ZendrikSDK::SDKPlayerPrefs::GetDateTime("some_time", def), def);
    // An absent key and an empty text both count as "not set" and are not reported; text that
    // cannot be parsed is.
    EXPECT_FALSE(log.Contains("some_time"));

    Engine::PlayerPrefs::SetString("some_time", "yesterday");
    EXPECT_EQ(ZendrikSDK::SDKPlayerPrefs::GetDateTime("some_time", def), def);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "some_time"));

    Engine::PlayerPrefs::SetString(ZendrikSDK::CorvanePlayerPrefs::FIRST_OPEN_KEY, "-1x");
    // This setting supplies its own default, MinValue, when its text is corrupt.
    EXPECT_EQ(ZendrikSDK::CorvanePlayerPrefs::FirstOpen(), DateTime::MinValue());
}

}  // namespace
