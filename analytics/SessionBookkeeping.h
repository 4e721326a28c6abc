#pragma once
#include "services/prefs/DateTime.h"

namespace Analytics {

/// The per-launch update of the SDKLogsPrefs counters, run once per launch by
/// the SDK's start-up sequence.
class SessionBookkeeping {
public:
    /// Counts the launch at `now` (stored as a local time):
    ///   SessionID + 1; on the first launch firstOpen is cleared and
    ///   firstOpenTime set to now; days = whole 24-hour periods from
    ///   firstOpenTime to now, truncated toward zero (negative when the clock
    ///   was set back); EngageDay + 1 when days differs from DayFromInstall
    ///   (one step however many days were skipped); DayFromInstall = days.
    static void SetupSessionTimeCount(const ZendrikSDK::DateTime& now = ZendrikSDK::DateTime::Now());
};

}  // namespace Analytics
