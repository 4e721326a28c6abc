/*
 * Binds the SDK's analytics calls to this namespace: every hook is a captureless lambda forwarding
 * to static methods, so the table refers to no object that could go away. Registration then ties
 * the server log to session end and privacy changes.
 */
#include "analytics/AnalyticsTypes.h"

#include "analytics/GameAnalytics.h"
#include "analytics/InitGA.h"
#include "analytics/ServerAnalytics.h"
#include "analytics/SessionBookkeeping.h"
#include "services/AnalyticsCalls.h"

namespace Analytics {

void RegisterAnalyticsTypes() {
    InitGA::RegisterType();

    ZendrikSDK::AnalyticsCalls::Hooks hooks;
    hooks.analyticsReady = [] { return GameAnalytics::isFirebaseInitialized(); };
    hooks.setAnalyticsReady = [](bool value) { GameAnalytics::isFirebaseInitialized(value); };
    hooks.serverLogOn = [] { return ServerAnalytics::isGameServicesInitialized(); };
    // More than a flag write: true also stamps both log channels with the player id and may start
    // uploads.
    hooks.setServerLogOn = [](bool value) { ServerAnalytics::isGameServicesInitialized(value); };
    hooks.setUserId = [](const std::string& uid) { GameAnalytics::SetUserID(uid); };
    hooks.logEventFirebase = [](const std::string& name, const ZendrikSDK::AnalyticsCalls::Parameters& parameters) {
        GameAnalytics::LogEventFirebase(name, parameters);
    };
    hooks.setupSessionTimeCount = [] { SessionBookkeeping::SetupSessionTimeCount(); };
    hooks.reset = [] {
        GameAnalytics::ResetForTesting();
        ServerAnalytics::ResetForTesting();
    };
    ZendrikSDK::AnalyticsCalls::Install(std::move(hooks));
    // This and the next call each keep a static flag, so registering again adds no second
    // listener.
    ServerAnalytics::ListenForSessionEnd();
    ServerAnalytics::ListenForPrivacy();
}

}  // namespace Analytics
