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
    bool fromCommandLine = false;                     ///< --game: gets every --board
};

/// Everything the server is configured with, from the config file and the
/// command line (the command line wins). The initial values are the
/// defaults; server/core/OptionTable.cpp says how each one is read.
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
    /// Every deletion is appended here too (kept out of database backups); empty: dataDir/deletions.jsonl.
    std::filesystem::path deletionJournal;
    int retainEventsDays = 0;   ///< event records older than this many days are removed; 0 keeps them all
    bool migrate = true;        ///< false: the schema must already be current (migrated by gameserver-admin)
    bool newSecretKey = false;  ///< make a new key on purpose (every player is logged out)

    int maxConnections = 0;         ///< 0: what the descriptor limit allows after the reserve
    int maxInflightBodyMb = 256;    ///< request bodies being read, all connections together
    int headerTimeoutSeconds = 10;  ///< from the first byte of a request to the end of its headers
    int bodyTimeoutSeconds = 30;    ///< from the end of the headers to the end of the body
    int idleTimeoutSeconds = 60;    ///< a kept-alive connection with no request
    int workers = 0;                ///< handler threads; 0: four per core
    int workerQueue = 1024;         ///< requests waiting for a handler thread, beyond them 503
    int drainSeconds = 5;           ///< after SIGTERM: not ready, still serving

    int pgPool = 16;                  ///< PostgreSQL connections per server
    int pgConnectTimeoutSeconds = 5;  ///< opening a PostgreSQL connection
    int pgStatementTimeoutMs = 5000;  ///< one statement, enforced by the server and by us
    int pgLockTimeoutMs = 2000;       ///< waiting for a row or table lock
    int redisTimeoutMs = 2000;        ///< connecting to Redis and each command

    bool listRoutes = false;               ///< print the route table (Markdown) and exit
    bool listOptions = false;              ///< print the option table (Markdown) and exit
    std::filesystem::path webRoot;         ///< empty: no web build served
    std::vector<std::string> corsOrigins;  ///< origins of a web build hosted elsewhere

    std::string adminListen;              ///< "ADDR:PORT" of the operator console's listener; empty: none
    std::filesystem::path adminPortFile;  ///< receives the console listener's port once listening
    std::filesystem::path adminFiles;     ///< the console's page; empty: console-web beside the executable
    bool adminSecureCookies = false;      ///< the console is reached over TLS: its cookie is Secure
    int adminSessionIdleSeconds = 2 * 3600;
    int adminSessionLifetimeSeconds = 12 * 3600;

    /// The event-log body limit: at least 1 MiB whatever maxBody says.
    std::size_t EventLogLimit() const { return maxBody > (1u << 20) ? maxBody : (1u << 20); }
};

/// Default data folder: $XDG_DATA_HOME/gameserver or ~/.local/share/gameserver.
std::filesystem::path DefaultDataDir();

/// An "ADDR:PORT" listener address ("[::1]:PORT" for IPv6).
struct HostPort {
    std::string address;
    int port = 0;
};
/// Nullopt when `text` is no ADDR:PORT with a port 0 to 65535.
std::optional<HostPort> ParseHostPort(const std::string& text);

/// True for 127.0.0.0/8, ::1 and "localhost".
bool IsLoopbackAddress(const std::string& address);

}  // namespace GameServer
