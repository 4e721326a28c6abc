#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ZendrikSDK {

/// The few calls that start-up and registration make on the analytics layer
/// above the SDK: the analytics facade (GameAnalytics: readiness, user id,
/// events), the server event log (ServerAnalytics: switched on once the
/// player is known) and the session counters. The analytics layer builds on
/// the SDK (it reads the identity keys and sends through the REST client), so
/// the SDK cannot include it: the layer installs its answers here when its
/// types are registered (Analytics::RegisterAnalyticsTypes).
///
/// Main thread only: a call from another thread is refused with an error
/// line. Before anything is installed the flags are kept here and the calls
/// are dropped with a developer log line.
class AnalyticsCalls {
public:
    using Parameters = std::vector<std::pair<std::string, std::string>>;

    struct Hooks {
        std::function<bool()> analyticsReady;
        std::function<void(bool)> setAnalyticsReady;
        std::function<bool()> serverLogOn;
        std::function<void(bool)> setServerLogOn;
        std::function<void(const std::string&)> setUserId;
        std::function<void(const std::string&, const Parameters&)> logEventFirebase;
        std::function<void()> setupSessionTimeCount;
        std::function<void()> reset;
    };
    /// Replaces every answer (an empty member keeps the default for that call).
    static void Install(Hooks hooks);

    /// GameAnalytics.isFirebaseInitialized.
    static bool AnalyticsReady();
    static void AnalyticsReady(bool value);
    /// ServerAnalytics.isGameServicesInitialized.
    static bool ServerLogOn();
    static void ServerLogOn(bool value);
    /// GameAnalytics.SetUserID (the id is read from CorvanePlayerPrefs when it runs).
    static void SetUserID(const std::string& uid);
    /// GameAnalytics.LogEventFirebase.
    static void LogEventFirebase(const std::string& eventName, const Parameters& parameters);
    /// The install and session counters, once per launch.
    static void SetupSessionTimeCount();

    /// A fresh process's state (tests): the installed layer's state too.
    static void Reset();
};

}  // namespace ZendrikSDK
