/*
 * Checks the counters kept from launch to launch: session number, days since install and days of
 * engagement. SetupSessionTimeCount takes the launch time and updates values in the player prefs,
 * so each result depends on the launches before it. Most tests run once in each of three time
 * zones, since the first-open time is stored as local time while the days are counted from elapsed
 * time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "analytics/SDKLogsPrefs.h"
#include "analytics/SessionBookkeeping.h"
#include "engine/settings/PlayerPrefs.h"
#include "services/prefs/DateTime.h"
#include "tests/support/ScopedTimeZone.h"
#include "tests/support/SdkSandbox.h"

namespace {

using namespace std::chrono;
using Analytics::SDKLogsPrefs;
using Analytics::SessionBookkeeping;
using Engine::PlayerPrefs;
using ZendrikSDK::DateTime;
using ZendrikSDK::DateTimeKind;

// An install moment well away from daylight-saving changes.
const sys_seconds INSTALL = sys_days{2026y / March / 2} + hours(8) + minutes(15);

// One launch and the counters expected right after it. Its time counts from the install, not from
// the previous row.
struct Launch {
    hours sinceInstall;  // when the launch happens, from the first one
    int sessionId;
    int dayFromInstall;
    int engageDay;
};

// Plays the launches in order against the same prefs. The first row has to be the install itself,
// because that launch fixes the time the others are measured from.
void RunLaunches(const std::vector<Launch>& launches) {
    for (const Launch& launch : launches) {
        SCOPED_TRACE(testing::Message() << "launch at +" << launch.sinceInstall.count() << " h");
        SessionBookkeeping::SetupSessionTimeCount(DateTime::FromSystemClock(INSTALL + launch.sinceInstall));
        EXPECT_EQ(SDKLogsPrefs::SessionID(), launch.sessionId);
        EXPECT_EQ(SDKLogsPrefs::DayFromInstall(), launch.dayFromInstall);
        EXPECT_EQ(SDKLogsPrefs::EngageDay(), launch.engageDay);
    }
}

// Gives each test its own sandbox and the zone named by the parameter. Members are destroyed in
// reverse order, so the zone goes before the sandbox.
class SessionBookkeepingTest : public ::testing::TestWithParam<const char*> {
protected:
    SessionBookkeepingTest() : zone(GetParam()) {}
    SdkTest::SdkSandbox sandbox;
    SdkTest::ScopedTimeZone zone;
};

TEST_P(SessionBookkeepingTest, BeforeAnyLaunchTheCountersAreMissing) {
    EXPECT_EQ(SDKLogsPrefs::SessionID(), -1);
    EXPECT_EQ(SDKLogsPrefs::EngageDay(), -1);
    EXPECT_EQ(SDKLogsPrefs::DayFromInstall(), -1);
    // Missing first-open time: a day ago, and reading stores nothing.
    const auto expected = floor<DateTime::Duration>(system_clock::now() - hours(24));
    const DateTime firstOpenTime = SDKLogsPrefs::firstOpenTime();
    EXPECT_EQ(firstOpenTime.Kind(), DateTimeKind::Local);
    // The clock is read twice, once here and once by the getter, so a few seconds of difference
    // are allowed.
    EXPECT_LT(abs(firstOpenTime.ToSystemClock() - expected), seconds(5));
    EXPECT_FALSE(PlayerPrefs::HasKey("first_open_time"));
    // Reading firstOpen writes 1 under "first_run" before answering true.
    EXPECT_FALSE(PlayerPrefs::HasKey("first_run"));
    // Even this read changes the prefs, so the check that the key is missing has to come first.
    EXPECT_TRUE(SDKLogsPrefs::firstOpen());
    EXPECT_EQ(PlayerPrefs::GetInt("first_run", -99), 1);
}

TEST_P(SessionBookkeepingTest, FirstLaunchStartsEveryCounter) {
    const DateTime launch = DateTime::FromSystemClock(INSTALL);
    SessionBookkeeping::SetupSessionTimeCount(launch);
    EXPECT_EQ(SDKLogsPrefs::SessionID(), 0);
    // The fallback -99 is a value the code doesn't store, so a missing key can't pass for a 0.
    EXPECT_EQ(PlayerPrefs::GetInt("first_run", -99), 0);
    EXPECT_FALSE(SDKLogsPrefs::firstOpen());
    EXPECT_EQ(SDKLogsPrefs::firstOpenTime(), launch);
    EXPECT_EQ(SDKLogsPrefs::DayFromInstall(), 0);
    EXPECT_EQ(SDKLogsPrefs::EngageDay(), 0);
    // Stored as a local time: negative text.
    EXPECT_EQ(PlayerPrefs::GetString("first_open_time", "").front(), '-');
}

TEST_P(SessionBookkeepingTest, LaterLaunchesCountDaysAndEngagedDays) {
    // Days are whole periods of 24 hours: the last launch is at 26 + 120 = 146 h, which gives 6.
    // The engaged count goes up by one however many days were skipped.
    RunLaunches({
        {hours(0), 0, 0, 0},
        {hours(3), 1, 0, 0},            // same day
        {hours(26), 2, 1, 1},           // one whole day later
        {hours(26 + 5 * 24), 3, 6, 2},  // five days skipped: one step
    });
}

TEST_P(SessionBookkeepingTest, LaunchesOnDaysZeroZeroTwoThree) {
    // 49 h is day 2 and 74 h is day 3; the second launch on day 0 raises only the session number.
    RunLaunches({
        {hours(0), 0, 0, 0},
        {hours(5), 1, 0, 0},
        {hours(2 * 24 + 1), 2, 2, 1},
        {hours(3 * 24 + 2), 3, 3, 2},
    });
}

// Whole periods truncated toward zero: 23.9 h is day 0, -36 h is day -1.
TEST_P(SessionBookkeepingTest, ClockSetBackGivesANegativeDayCount) {
    // -36 h is -1.5 days, cut to -1, and -12 h is -0.5, cut to 0. The engaged count rises both
    // times, so it reacts to any change of the day number, even a step back.
    RunLaunches({
        {hours(0), 0, 0, 0},
        {hours(-36), 1, -1, 1},
        {hours(-12), 2, 0, 2},
    });
    SessionBookkeeping::SetupSessionTimeCount(DateTime::FromSystemClock(INSTALL + hours(23) + minutes(59)));
    EXPECT_EQ(SDKLogsPrefs::DayFromInstall(), 0);
    // The day number is 0 as at the launch before, so the engaged count stays at 2.
    EXPECT_EQ(SDKLogsPrefs::EngageDay(), 2);
}

INSTANTIATE_TEST_SUITE_P(TimeZones, SessionBookkeepingTest, ::testing::Values("UTC", "Asia/Tokyo", "America/New_York"),
                         [](const auto& paramInfo) {
                             std::string name = paramInfo.param;
                             // Test names may hold only letters, digits and underscores, so
                             // "Asia/Tokyo" becomes "Asia_Tokyo".
                             for (char& c : name)
                                 if (c == '/') c = '_';
                             return name;
                         });

// The device moving nine hours east between launches does not move the day
// count: days are elapsed time, not wall-clock differences.
TEST(SessionBookkeepingZoneChange, DaysAreElapsedTimeAcrossAZoneChange) {
    SdkTest::SdkSandbox sandbox;
    SdkTest::ScopedTimeZone zone("UTC");
    SessionBookkeeping::SetupSessionTimeCount(DateTime::FromSystemClock(INSTALL));
    SdkTest::ScopedTimeZone::Set("Asia/Tokyo");
    // 20 hours later: Tokyo's wall clock reads 29 hours after the install.
    SessionBookkeeping::SetupSessionTimeCount(DateTime::FromSystemClock(INSTALL + hours(20)));
    // 20 elapsed hours are less than one day; the 29 hours between the wall clocks would have
    // given 1.
    EXPECT_EQ(SDKLogsPrefs::DayFromInstall(), 0);
    EXPECT_EQ(SDKLogsPrefs::EngageDay(), 0);
    // The stored local time still names the same instant after the zone has changed.
    EXPECT_EQ(SDKLogsPrefs::firstOpenTime().ToSystemClock(), DateTime::TimePoint(INSTALL));
}

TEST(SessionBookkeepingDefaultTime, DefaultsToNow) {
    SdkTest::SdkSandbox sandbox;
    // Rounding down here and up below allows for the coarser steps of a stored time, which could
    // otherwise fall just outside the two readings.
    const auto before = floor<DateTime::Duration>(system_clock::now());
    SessionBookkeeping::SetupSessionTimeCount();
    const auto after = ceil<DateTime::Duration>(system_clock::now());
    const auto first = SDKLogsPrefs::firstOpenTime().ToSystemClock();
    EXPECT_LE(before, first);
    EXPECT_LE(first, after);
    EXPECT_EQ(SDKLogsPrefs::SessionID(), 0);
}

}  // namespace
