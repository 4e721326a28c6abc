#pragma once
#include "services/prefs/DateTime.h"

namespace Analytics {

/// Install and session counters in stored settings. A property's read is
/// `name()`, its write `name(value)`; reads give the stored value or the
/// value for a missing key, writes store at once. Main thread.
///
///   firstOpen       "first_run"        flag 1/0; missing: true, and 1 is stored by the read
///   firstOpenTime   "first_open_time"  date-time text (a local time); missing or
///                                      empty: now minus one day, nothing stored
///   SessionID       "session_id"       int, missing -1: the launch number from 0
///   EngageDay       "engage_day"       int, missing -1
///   DayFromInstall  "day_from_install" int, missing -1
class SDKLogsPrefs {
public:
    static constexpr const char* FIRST_OPEN_KEY = "first_run";
    static constexpr const char* FIRST_OPEN_TIME_KEY = "first_open_time";
    static constexpr const char* SESSION_ID_KEY = "session_id";
    static constexpr const char* ENGAGE_DAY_KEY = "engage_day";
    static constexpr const char* DAY_FROM_INSTALL_KEY = "day_from_install";
    static constexpr int MISSING_COUNTER = -1;

    static bool firstOpen();
    static void firstOpen(bool value);
    static ZendrikSDK::DateTime firstOpenTime();
    static void firstOpenTime(const ZendrikSDK::DateTime& value);
    static int SessionID();
    static void SessionID(int value);
    static int EngageDay();
    static void EngageDay(int value);
    static int DayFromInstall();
    static void DayFromInstall(int value);
};

}  // namespace Analytics
