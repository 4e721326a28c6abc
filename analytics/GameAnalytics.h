#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "analytics/ServerAnalyticsTypes.h"

namespace Analytics {

/// The game's front to the mobile analytics service. The service is usable
/// only once the start-up sequence declares it ready (`isFirebaseInitialized`);
/// every call before that is kept as a deferred call and made, in call order,
/// when the flag turns true. Main thread only: the flag is asserted to be
/// written there, and the start-up's worker continuations hop to it first.
///
/// An exception from the service in a direct call reaches the caller; one
/// from a deferred call is logged and the remaining deferred calls still run.
class GameAnalytics {
public:
    using Parameter = std::pair<std::string, std::string>;
    using DeferredCall = std::function<void()>;

    static bool isFirebaseInitialized();
    /// True runs every deferred call in order (calls made meanwhile, also from
    /// inside a deferred call, queue behind them), then empties the list.
    static void isFirebaseInitialized(bool value);

    /// Logs eventName with `parameters` followed by "test" = "True".
    static void LogEventFirebase(const std::string& eventName, const std::vector<Parameter>& parameters);
    /// Logs `name` without any parameter (no "test" either).
    static void LogFirebaseDirectly(const std::string& name);
    /// Sets the analytics user id to CorvanePlayerPrefs::PlayerId as read
    /// when the call is made on the service; `uid` is not used.
    static void SetUserID(const std::string& uid);
    /// A level-progress event ("win_level_12", ...) for states 0 to 4, and in
    /// every case a gameplay record for the server event log.
    static void LogGammeplayData(int level, GAMEPLAY_STATE gameState, bool forceSend);

    /// Calls waiting for readiness.
    static std::size_t DeferredCount();
    /// Tests: not ready, nothing deferred.
    static void ResetForTesting();

private:
    static void CallOrDefer(DeferredCall call);
    static void Drain();
};

}  // namespace Analytics
