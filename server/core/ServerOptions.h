#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace GameServer {

struct BoardOptions {
    std::int32_t number = 0;
    std::int64_t periodSeconds = 7 * 24 * 3600;
    std::int64_t periodAnchor = 4 * 24 * 3600;  ///< a Monday 00:00 UTC
};

struct GameOptions {
    std::string packageId;
    std::vector<BoardOptions> boards;
    std::map<std::string, std::string> remoteConfig;  ///< set at start only when the key is missing
};

/// Everything the server is configured with, from the config file and the
/// command line (the command line wins).
struct ServerOptions {
    std::string listen = "127.0.0.1";
    int port = 8080;
    std::filesystem::path portFile;
    std::string storage;  ///< empty: sqlite in dataDir
    std::string redis;
    std::size_t maxBody = 64 * 1024;
    int threads = 0;  ///< 0: one per core
    std::string logLevel = "info";
    bool authRequired = true;
    std::filesystem::path dataDir;
    std::string providerVerifier;  ///< "" (none) or "fake"
    std::vector<std::string> trustedProxies;
    int rateRegister = 30;                  ///< per minute per client address; 0 = unlimited
    int ratePlayer = 600;                   ///< per minute per player; 0 = unlimited
    std::string defaultGame;                ///< for GET /v1/config/remote without "pn"; empty: the first game
    std::filesystem::path secretKeyFile;    ///< empty: dataDir/server.key
    std::optional<std::int64_t> fixedTime;  ///< seconds since 1970: a clock that starts there (tests)
    std::vector<GameOptions> games;
    bool accessLog = true;
    std::filesystem::path webRoot;         ///< empty: no web build served
    std::vector<std::string> corsOrigins;  ///< origins of a web build hosted elsewhere

    /// The event-log body limit: at least 1 MiB whatever maxBody says.
    std::size_t EventLogLimit() const { return maxBody > (1u << 20) ? maxBody : (1u << 20); }
};

/// Default data folder: $XDG_DATA_HOME/gameserver or ~/.local/share/gameserver.
std::filesystem::path DefaultDataDir();

/// Reads a JSON config file into `options` (fields present override). Throws
/// std::runtime_error with a readable message on a bad file.
void LoadConfigFile(const std::filesystem::path& file, ServerOptions& options);

/// True for 127.0.0.0/8, ::1 and "localhost".
bool IsLoopbackAddress(const std::string& address);

}  // namespace GameServer
