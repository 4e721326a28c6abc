#include "analytics/SDKLogsPrefs.h"

#include <chrono>

#include "services/prefs/SDKPlayerPrefs.h"

namespace Analytics {

using ZendrikSDK::DateTime;
using ZendrikSDK::SDKPlayerPrefs;

bool SDKLogsPrefs::firstOpen() { return SDKPlayerPrefs::GetBoolean(FIRST_OPEN_KEY, true); }
void SDKLogsPrefs::firstOpen(bool value) { SDKPlayerPrefs::SetBoolean(FIRST_OPEN_KEY, value); }

DateTime SDKLogsPrefs::firstOpenTime() {
    const auto yesterday = std::chrono::system_clock::now() - std::chrono::hours(24);
    return SDKPlayerPrefs::GetDateTime(FIRST_OPEN_TIME_KEY, DateTime::FromSystemClock(yesterday));
}
void SDKLogsPrefs::firstOpenTime(const DateTime& value) { SDKPlayerPrefs::SetDateTime(FIRST_OPEN_TIME_KEY, value); }

int SDKLogsPrefs::SessionID() { return SDKPlayerPrefs::GetInt(SESSION_ID_KEY, MISSING_COUNTER); }
void SDKLogsPrefs::SessionID(int value) { SDKPlayerPrefs::SetInt(SESSION_ID_KEY, value); }

int SDKLogsPrefs::EngageDay() { return SDKPlayerPrefs::GetInt(ENGAGE_DAY_KEY, MISSING_COUNTER); }
void SDKLogsPrefs::EngageDay(int value) { SDKPlayerPrefs::SetInt(ENGAGE_DAY_KEY, value); }

int SDKLogsPrefs::DayFromInstall() { return SDKPlayerPrefs::GetInt(DAY_FROM_INSTALL_KEY, MISSING_COUNTER); }
void SDKLogsPrefs::DayFromInstall(int value) { SDKPlayerPrefs::SetInt(DAY_FROM_INSTALL_KEY, value); }

}  // namespace Analytics
