#pragma once
#include <string>
#include <utility>
#include <vector>

namespace ZendrikSDK {

/// The few calls that start-up and registration make on the analytics layer:
/// the analytics facade (GameAnalytics: readiness, user id, events) and the
/// server event log (ServerAnalytics: switched on once the player is known).
/// One narrow place, so the facade behind it can change without touching
/// the callers. Main thread only: a call from another thread is refused with
/// an error line.
///
/// Until the facade is linked in, a minimal stand-in answers here: events and
/// the user id are held back until ready and then go to the platform's
/// analytics service (Platform::AnalyticsService).
class AnalyticsCalls {
public:
    using Parameters = std::vector<std::pair<std::string, std::string>>;

    /// GameAnalytics.isFirebaseInitialized.
    static bool AnalyticsReady();
    static void AnalyticsReady(bool value);
    /// ServerAnalytics.isGameServicesInitialized.
    static bool ServerLogOn();
    static void ServerLogOn(bool value);
    /// GameAnalytics.SetUserID (the id is read from CorvanePlayerPrefs).
    static void SetUserID(const std::string& uid);
    /// GameAnalytics.LogEventFirebase.
    static void LogEventFirebase(const std::string& eventName, const Parameters& parameters);

    /// A fresh process's state (tests).
    static void Reset();
};

}  // namespace ZendrikSDK
