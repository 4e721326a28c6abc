#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/remoteconfig/RemoteConfigValue.h"

namespace Platform {

enum class RemoteConfigFetchStatus { Success, Failure };

/// The remote-config service of this platform: in-app defaults, a fetch of the
/// operator's values, activation and typed reads.
///
/// Fetched values come from a deployment setting, first that is set wins:
///   1. SetConfigFile(), 2. the file named by CONFIG_FILE_ENVIRONMENT_VARIABLE
///   (a JSON object of key to text), 3. the backend's BACKEND_PATH through
///   Engine::WebRequest (same answer; needs a backend address).
/// With none of them, or when the source fails, the fetch ends as failed and
/// the fetched values stay as they were.
///
/// Activation makes the fetched values the active ones and keeps them in
/// VALUES_FILE_NAME in the data folder, so they are active from the first read
/// after a restart. Reads answer the active value, else the in-app default,
/// else a Static value (false, 0, 0.0, "").
///
/// Thread-safe. Fetch and activation completions run on Engine::WorkerPool
/// threads; work in flight keeps the service's state alive on its own.
class RemoteConfigService {
public:
    static constexpr const char* VALUES_FILE_NAME = "remote_config.json";
    static constexpr const char* CONFIG_FILE_ENVIRONMENT_VARIABLE = "GAME_REMOTE_CONFIG_FILE";
    static constexpr const char* BACKEND_PATH = "/v1/config/remote";

    using FetchCallback = std::function<void(RemoteConfigFetchStatus)>;
    using ActivateCallback = std::function<void(bool activated)>;

    /// The process-wide service (data folder: Engine::Application's).
    static RemoteConfigService& Instance();

    /// `dataFolder` empty: Engine::Application::PersistentDataPath(), looked up
    /// when the active values are first needed.
    explicit RemoteConfigService(std::filesystem::path dataFolder = {});
    ~RemoteConfigService();
    RemoteConfigService(const RemoteConfigService&) = delete;
    RemoteConfigService& operator=(const RemoteConfigService&) = delete;

    /// Replaces the in-app defaults; in effect when the call returns.
    void SetDefaults(const std::map<std::string, RemoteConfigDefault>& defaults);
    /// Fetches the operator's values unless the last successful fetch is
    /// younger than `cacheExpiration` (zero: always fetch). `onDone` runs
    /// once, on a worker thread.
    void Fetch(std::chrono::seconds cacheExpiration, FetchCallback onDone);
    /// Makes the fetched values active and stores them. False when nothing
    /// new was fetched since the last activation.
    bool Activate();
    /// Activate on a worker thread; `onDone` (optional) runs there.
    void ActivateAsync(ActivateCallback onDone = {});

    RemoteConfigValue GetValue(const std::string& key) const;
    bool GetBool(const std::string& key) const { return GetValue(key).AsBool(); }
    std::int64_t GetLong(const std::string& key) const { return GetValue(key).AsLong(); }
    double GetDouble(const std::string& key) const { return GetValue(key).AsDouble(); }
    std::string GetString(const std::string& key) const { return GetValue(key).AsString(); }

    /// Fetch source file; empty goes back to the environment and the backend.
    void SetConfigFile(std::filesystem::path file);
    /// Forgets defaults, fetched values and the fetch time, and reads the
    /// active values from the data folder again: the state of a new process.
    void ReloadFromDisk();

private:
    struct State;
    std::shared_ptr<State> state;
};

}  // namespace Platform
