#pragma once
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace TestSupport {

/// One HTTP answer, as a test sees it.
struct HttpAnswer {
    long status = 0;  ///< 0: no answer (connection failed)
    std::string body;
    std::map<std::string, std::string> headers;  ///< names in lower case
};

/// Starts the real build/server/gameserver on a free loopback port with a
/// throwaway data folder, and stops it again (SIGTERM, then SIGKILL after
/// 10 s) when destroyed.
///
/// Storage: GAMESERVER_TEST_STORAGE (a storage URL) when set, else a SQLite
/// file in the data folder; GAMESERVER_TEST_REDIS adds --redis; on a shared
/// storage GAMESERVER_TEST_KEY_FILE is the --secret-key-file of every server. With a shared
/// storage, tests keep apart by using their own game package ids
/// (UniqueGameId).
///
///     TestSupport::GameServerProcess server({.games = {GameServerProcess::GamePackageId()}, .boards = {7}});
///     ASSERT_TRUE(server.Start());
///     server.SetRemoteConfig(GameServerProcess::GamePackageId(), "enable_server_analytics", "true");
///     Engine::BackendAddress::Set(server.BaseUrl());
class GameServerProcess {
public:
    struct Options {
        std::vector<std::string> games;         ///< --game, each provisioned at start
        std::vector<int> boards;                ///< --board, created in every game
        std::string auth = "required";          ///< or "optional"
        bool fakeVerifier = false;              ///< --provider-verifier fake
        bool liftRateLimits = true;             ///< --rate-register 0 --rate-player 0
        std::optional<std::int64_t> fixedTime;  ///< --fixed-time
        std::vector<std::string> extraArgs;
        /// False: no --redis even when GAMESERVER_TEST_REDIS names one (a test of one server's own rate
        /// counts: a shared Redis counts every suite's requests from 127.0.0.1 in the same minute).
        bool sharedRedis = true;
        /// Empty: GAMESERVER_TEST_STORAGE or SQLite in the data folder.
        std::string storage;
        /// Keep this data folder (a restart of the same server); empty: a new temporary one.
        std::filesystem::path dataDir;
        /// Also listen for the operator console on a free loopback port (AdminRequest).
        bool adminListen = false;
    };

    GameServerProcess();
    explicit GameServerProcess(Options options);
    ~GameServerProcess();
    GameServerProcess(const GameServerProcess&) = delete;
    GameServerProcess& operator=(const GameServerProcess&) = delete;

    /// Starts the server and waits (up to 15 s) until it listens. False on failure (see Log()).
    bool Start();
    /// SIGTERM and wait: the graceful stop. Returns the exit status (-1 when killed).
    int Stop();
    /// SIGKILL and wait: a crash.
    void Kill();
    bool Running() const { return pid > 0; }
    pid_t Pid() const { return pid; }

    int Port() const { return port; }
    /// The console listener's port (0 without Options::adminListen).
    int AdminPort() const { return adminPort; }
    /// "http://127.0.0.1:PORT"
    std::string BaseUrl() const;
    const std::filesystem::path& DataDir() const { return dataDir; }
    /// The storage URL the server runs on (what Admin uses too).
    const std::string& StorageUrl() const { return storageUrl; }
    /// The server's output so far.
    std::string Log() const;

    /// Runs build/server/gameserver-admin on the same storage; returns its
    /// exit code, its standard output in `output` when given.
    int Admin(const std::vector<std::string>& args, std::string* output = nullptr) const;
    bool CreateBoard(const std::string& packageId, int board, std::int64_t periodSeconds = 0) const;
    bool SetRemoteConfig(const std::string& packageId, const std::string& key, const std::string& value) const;

    /// One request to the server. `headers` as "Name: value" lines.
    HttpAnswer Request(const std::string& method, const std::string& target, const std::string& body = "",
                       const std::vector<std::string>& headers = {}) const;
    /// The same, to the console's listener.
    HttpAnswer AdminRequest(const std::string& method, const std::string& target, const std::string& body = "",
                            const std::vector<std::string>& headers = {}) const;

    /// The game's own package id (the GAME_PACKAGE_ID build setting).
    static std::string GamePackageId();
    /// A package id no other test uses ("test.<name>.<random>").
    static std::string UniqueGameId(const std::string& name);
    static std::filesystem::path ServerBinary();
    static std::filesystem::path AdminBinary();

private:
    Options options;
    std::filesystem::path dataDir;
    bool ownsDataDir = false;
    std::string storageUrl;
    pid_t pid = -1;
    int port = 0;
    int adminPort = 0;

    HttpAnswer RequestTo(int toPort, const std::string& method, const std::string& target, const std::string& body,
                         const std::vector<std::string>& headers) const;
};

}  // namespace TestSupport
