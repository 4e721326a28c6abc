/*
 * Gives typed access to the stored first-open data and session counters. Each value has a key
 * object that pairs its name with what to return when nothing is stored. The overload without an
 * argument reads, and the one with an argument writes through the same key.
 */
#include "analytics/SDKLogsPrefs.h"

#include <chrono>

#include "services/prefs/StoredKey.h"

namespace Analytics {

using ZendrikSDK::AbsentRead;
using ZendrikSDK::DateTime;
using ZendrikSDK::StoredKey;

namespace {

// A missing "first_run" reads as true and gets 1 stored by that read.
constexpr StoredKey<bool> FIRST_OPEN{SDKLogsPrefs::FIRST_OPEN_KEY, true, AbsentRead::StoresDefault};
// Its absent value is "a day ago", given at each read.
constexpr StoredKey<DateTime> FIRST_OPEN_TIME{SDKLogsPrefs::FIRST_OPEN_TIME_KEY, DateTime::MinValue()};
// The three counters share one absent value, MISSING_COUNTER, so a caller can meet it before
// anything has been stored.
constexpr StoredKey<int> SESSION_ID{SDKLogsPrefs::SESSION_ID_KEY, SDKLogsPrefs::MISSING_COUNTER};
constexpr StoredKey<int> ENGAGE_DAY{SDKLogsPrefs::ENGAGE_DAY_KEY, SDKLogsPrefs::MISSING_COUNTER};
constexpr StoredKey<int> DAY_FROM_INSTALL{SDKLogsPrefs::DAY_FROM_INSTALL_KEY, SDKLogsPrefs::MISSING_COUNTER};

}  // namespace

bool SDKLogsPrefs::firstOpen() { return FIRST_OPEN.Get(); }
void SDKLogsPrefs::firstOpen(bool value) { FIRST_OPEN.Set(value); }

DateTime SDKLogsPrefs::firstOpenTime() {
    // Worked out from the clock at each call: while nothing is stored, two reads a minute apart
    // give times a minute apart.
    const auto yesterday = std::chrono::system_clock::now() - std::chrono::hours(24);
    return FIRST_OPEN_TIME.GetOr(DateTime::FromSystemClock(yesterday));
}
void SDKLogsPrefs::firstOpenTime(const DateTime& value) { FIRST_OPEN_TIME.Set(value); }

int SDKLogsPrefs::SessionID() { return SESSION_ID.Get(); }
void SDKLogsPrefs::SessionID(int value) { SESSION_ID.Set(value); }

int SDKLogsPrefs::EngageDay() { return ENGAGE_DAY.Get(); }
void SDKLogsPrefs::EngageDay(int value) { ENGAGE_DAY.Set(value); }

int SDKLogsPrefs::DayFromInstall() { return DAY_FROM_INSTALL.Get(); }
void SDKLogsPrefs::DayFromInstall(int value) { DAY_FROM_INSTALL.Set(value); }

}  // namespace Analytics
