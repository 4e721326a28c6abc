#include "analytics/SessionBookkeeping.h"

#include "analytics/SDKLogsPrefs.h"

namespace Analytics {

using ZendrikSDK::DateTime;

void SessionBookkeeping::SetupSessionTimeCount(const DateTime& now) {
    const DateTime launch = now.ToLocalTime();
    SDKLogsPrefs::SessionID(SDKLogsPrefs::SessionID() + 1);
    if (SDKLogsPrefs::firstOpen()) {
        SDKLogsPrefs::firstOpen(false);
        SDKLogsPrefs::firstOpenTime(launch);
    }
    // Elapsed time between the instants, so a change of zone does not move
    // the day count; integer division truncates toward zero.
    const auto elapsed = DateTime::Between(SDKLogsPrefs::firstOpenTime(), launch);
    const int days = static_cast<int>(elapsed.count() / DateTime::TICKS_PER_DAY);
    if (SDKLogsPrefs::DayFromInstall() != days) SDKLogsPrefs::EngageDay(SDKLogsPrefs::EngageDay() + 1);
    SDKLogsPrefs::DayFromInstall(days);
}

}  // namespace Analytics
