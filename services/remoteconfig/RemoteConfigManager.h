#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/remoteconfig/RemoteConfigService.h"
#include "platform/remoteconfig/RemoteConfigValue.h"
#include "services/others/ActionEvent.h"

namespace ZendrikSDK {

/// Typed reads of the operator's switches, with in-app defaults. Until the
/// start-up sequence sets `isFirebaseInitialized` every read answers with a
/// default; from then on the remote-config service alone answers (its active
/// value, else its in-app default, else false / 0 / 0.0 / "").
///
/// Reads run on the main thread. The fetch completion runs on a worker
/// thread: it requests activation, sets `firebaseFectchComplete`, logs and
/// raises `OnRemoteConfigDone` there, so the flags are atomics.
class RemoteConfigManager {
public:
    using ConfigValue = Platform::RemoteConfigDefault;

    static constexpr const char* ENABLE_SERVER_ANALYTICS = "enable_server_analytics";
    static constexpr const char* CHECK_LEVEL_INTERNET_CONNECT = "check_level_internet_connect";
    static constexpr const char* ENABLE_SPLASH_ADS = "enable_splash_ads";

    /// Set by the start-up sequence once the services platform is ready.
    static inline std::atomic<bool> isFirebaseInitialized{false};
    /// True once a fetch has ended (any outcome) and activation was requested.
    static inline std::atomic<bool> firebaseFectchComplete{false};
    /// Extra defaults game code may set before start-up; never replace a
    /// built-in key. Main thread.
    static inline std::optional<std::map<std::string, ConfigValue>> RemoteConfigParams;
    /// Raised (on a worker thread) after each fetch has ended.
    static inline Others::ActionEvent OnRemoteConfigDone;
    /// The in-app default of every key; filled by InitializeRemoteConfig. Main thread.
    static inline std::map<std::string, ConfigValue> defaults;

    /// Fills `defaults`, hands them to the service and starts a fetch with a
    /// cache expiry of zero. Called once by the start-up sequence.
    static void InitializeRemoteConfig();

    static bool GetBool(const std::string& key, bool defaultValue);
    static std::int64_t GetLong(const std::string& key, std::int64_t defaultValue);
    static double GetDouble(const std::string& key, double defaultValue);
    static std::string GetString(const std::string& key, const std::string& defaultValue);

    /// Before start-up these answer from `defaults` (false / 0 / 0.0 / "" for
    /// a key not in it); afterwards from the service.
    static bool GetBool(const std::string& key);
    static std::int64_t GetLong(const std::string& key);
    static double GetDouble(const std::string& key);
    static std::string GetString(const std::string& key);

    /// The service the manager talks to (the platform's process-wide one).
    static Platform::RemoteConfigService& Service();

    /// Back to the state of a fresh process: flags cleared, no extra or
    /// in-app defaults, no handlers. The service keeps its own state.
    static void Reset();

private:
    static Platform::RemoteConfigValue DefaultOf(const std::string& key);
};

}  // namespace ZendrikSDK
