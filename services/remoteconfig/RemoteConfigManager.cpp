/*
 * Collects the in-app default of each switch, hands them to the platform's remote-config service
 * and reads switches back by type. InitializeRemoteConfig merges built-in and extra defaults, then
 * starts a fetch whose completion requests activation, raises the done flag and notifies
 * listeners. All typed getters turn on isFirebaseInitialized, which nothing here sets to true:
 * while it is false they answer locally, afterwards they ask the service alone.
 */
#include "services/remoteconfig/RemoteConfigManager.h"

#include <chrono>

#include "engine/log/Debug.h"
#include "services/prefs/DateTime.h"

namespace ZendrikSDK {

void RemoteConfigManager::InitializeRemoteConfig() {
    // A second call finds the built-in keys present already and sets them again.
    defaults[ENABLE_SERVER_ANALYTICS] = false;
    defaults[CHECK_LEVEL_INTERNET_CONNECT] = true;
    defaults[ENABLE_SPLASH_ADS] = true;
    // try_emplace never overwrites, so built-in keys win: an extra "enable_splash_ads" = false is
    // dropped and the default stays true. For the same reason a changed extra value has no effect
    // on a second call unless Reset emptied the map in between.
    if (RemoteConfigParams) {
        for (const auto& [key, value] : *RemoteConfigParams) defaults.try_emplace(key, value);
    }
    Platform::RemoteConfigService& service = Service();
    // Must follow the merge above, since the service is given the map as it stands at this point.
    service.SetDefaults(defaults);
    // Expiry zero: every start fetches afresh.
    service.Fetch(std::chrono::seconds(0), [](Platform::RemoteConfigFetchStatus status) {
        // Runs on a worker thread, whatever the outcome.
        if (status != Platform::RemoteConfigFetchStatus::Success)
            Engine::Debug::LogWarning("RemoteConfigManager: fetch failed; the service keeps its current values");
        Service().ActivateAsync();
        // Set before the event is raised, so a handler that checks the flag already finds it true.
        // It says that the fetch ended, not that it succeeded.
        firebaseFectchComplete.store(true);
        Engine::Debug::Log("FirebaseFetchComplete: " + DateTime::Now().ToString());
        OnRemoteConfigDone.Invoke();
    });
}

bool RemoteConfigManager::GetBool(const std::string& key, bool defaultValue) {
    // The caller's default counts only before start-up, and `defaults` is not consulted then:
    // GetBool("enable_splash_ads", false) gives false although the in-app default is true. Once
    // the flag is set, defaultValue is ignored even for a key the service does not know. The three
    // getters below follow the same rule.
    return isFirebaseInitialized.load() ? Service().GetBool(key) : defaultValue;
}

std::int64_t RemoteConfigManager::GetLong(const std::string& key, std::int64_t defaultValue) {
    return isFirebaseInitialized.load() ? Service().GetLong(key) : defaultValue;
}

double RemoteConfigManager::GetDouble(const std::string& key, double defaultValue) {
    return isFirebaseInitialized.load() ? Service().GetDouble(key) : defaultValue;
}

std::string RemoteConfigManager::GetString(const std::string& key, const std::string& defaultValue) {
    return isFirebaseInitialized.load() ? Service().GetString(key) : defaultValue;
}

Platform::RemoteConfigValue RemoteConfigManager::DefaultOf(const std::string& key) {
    // Looks up with find because operator[] would insert the missing key, and that entry would
    // then keep an extra default of the same name out of the merge in InitializeRemoteConfig.
    const auto it = defaults.find(key);
    return it == defaults.end() ? Platform::RemoteConfigValue() : Platform::RemoteConfigValue::FromDefault(it->second);
}

bool RemoteConfigManager::GetBool(const std::string& key) {
    return isFirebaseInitialized.load() ? Service().GetBool(key) : DefaultOf(key).AsBool();
}

std::int64_t RemoteConfigManager::GetLong(const std::string& key) {
    return isFirebaseInitialized.load() ? Service().GetLong(key) : DefaultOf(key).AsLong();
}

double RemoteConfigManager::GetDouble(const std::string& key) {
    return isFirebaseInitialized.load() ? Service().GetDouble(key) : DefaultOf(key).AsDouble();
}

std::string RemoteConfigManager::GetString(const std::string& key) {
    return isFirebaseInitialized.load() ? Service().GetString(key) : DefaultOf(key).AsString();
}

Platform::RemoteConfigService& RemoteConfigManager::Service() { return Platform::RemoteConfigService::Instance(); }

// Afterwards the getters without a default answer false, 0 or "" for each key until
// InitializeRemoteConfig fills the map again.
void RemoteConfigManager::Reset() {
    isFirebaseInitialized.store(false);
    firebaseFectchComplete.store(false);
    RemoteConfigParams.reset();
    OnRemoteConfigDone.Clear();
    defaults.clear();
}

}  // namespace ZendrikSDK
