// A frozen PostgreSQL (every process of it stopped) must not stall the
// server: health answers at once, storage requests get 503 within the
// statement time-out, and everything answers again once it thaws.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "tests/support/GameServerProcess.h"

namespace {

using TestSupport::GameServerProcess;

/// The postmaster and its children, stopped while this lives.
class FrozenPostgres {
public:
    // Asks the server for its data directory, reads the postmaster's pid from the pid file there,
    // gathers its children from /proc and stops them all. This needs a Linux server on the same
    // machine whose data directory the test may read; when no pid is found, pids stays empty and
    // Frozen() reports false.
    explicit FrozenPostgres(const std::string& url) {
        PGconn* connection = PQconnectdb(url.c_str());
        if (PQstatus(connection) == CONNECTION_OK) {
            PGresult* result = PQexec(connection, "SHOW data_directory");
            if (PQresultStatus(result) == PGRES_TUPLES_OK) dataDir = PQgetvalue(result, 0, 0);
            PQclear(result);
        }
        // PQconnectdb hands back an object even when connecting fails, so it is released on both
        // paths.
        PQfinish(connection);
        std::ifstream pidFile(std::filesystem::path(dataDir) / "postmaster.pid");
        pid_t postmaster = 0;
        pidFile >> postmaster;
        // The first line of the file is the postmaster's pid, and a failed read leaves zero.
        // Stopping here also keeps zero or a negative number out of kill(), where it would mean a
        // whole process group.
        if (postmaster <= 0) return;
        pids.push_back(postmaster);
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
            std::ifstream stat(entry.path() / "stat");
            std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
            // The command name in parentheses may itself hold spaces or brackets, so fields are
            // counted from the last one. In "123 (postgres) S 100", close + 2 lands on "S 100":
            // state S, parent 100.
            auto close = text.rfind(')');
            // A process that ended since the directory was listed gives no text and is passed
            // over.
            if (close == std::string::npos) continue;
            char state = 0;
            pid_t parent = 0;
            std::istringstream(text.substr(close + 2)) >> state >> parent;
            if (parent == postmaster) pids.push_back(std::atoi(entry.path().filename().c_str()));
        }
        // The postmaster is first in the list, so it can fork nothing new while its children are
        // being stopped. Stopped processes keep their sockets open: clients meet silence, not a
        // refused connection.
        for (pid_t pid : pids) ::kill(pid, SIGSTOP);
    }
    // A failed ASSERT leaves the test early, and this still wakes the database. In the test this
    // object is declared after the server process, so it is destroyed first and the server shuts
    // down with storage running.
    ~FrozenPostgres() { Thaw(); }
    // Clearing the list makes a second call, such as the destructor's after an explicit thaw, do
    // nothing; a pid may belong to another process by then.
    void Thaw() {
        for (pid_t pid : pids) ::kill(pid, SIGCONT);
        pids.clear();
    }
    bool Frozen() const { return !pids.empty(); }

private:
    std::string dataDir;
    std::vector<pid_t> pids;
};

double SecondsOf(const std::function<void()>& run) {
    auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(FrozenStorageTest, HealthAnswersAtOnceAndStorageRequestsGet503WithinTheStatementTimeout) {
    const char* url = std::getenv("GAMESERVER_TEST_STORAGE");
    if (!url || !std::string(url).starts_with("postgres"))
        GTEST_SKIP() << "needs GAMESERVER_TEST_STORAGE=postgresql://";
    std::string game = GameServerProcess::UniqueGameId("frozen");
    GameServerProcess::Options options;
    options.games = {game};
    options.boards = {7};
    // There are as many workers as renames sent below, so the health request comes in while all
    // four may be stuck on storage.
    options.extraArgs = {"--pg-statement-timeout", "1000", "--pg-connect-timeout", "1", "--workers", "4",
                         "--worker-queue",         "16"};
    GameServerProcess server(options);
    ASSERT_TRUE(server.Start()) << server.Log();
    auto registered = server.Request("POST", "/v3/games/players", "{\"name\":null}", {"pn: " + game});
    ASSERT_EQ(registered.status, 200) << registered.body;
    auto player = nlohmann::json::parse(registered.body);
    std::vector<std::string> headers = {"pn: " + game, "Authorization: Bearer " + player["secret"].get<std::string>()};
    std::string fetch = "/v3/games/leaderboards/7/scopes/lifetime?limit=5&aboveCount=2&playerId=" +
                        std::to_string(player["playerId"].get<std::int64_t>());
    // The fetch must work before the freeze; the same request later shows that storage has
    // recovered.
    ASSERT_EQ(server.Request("GET", fetch, "", headers).status, 200);

    FrozenPostgres frozen(url);
    ASSERT_TRUE(frozen.Frozen()) << "cannot find the PostgreSQL processes";
    std::vector<std::thread> fetchers;
    // Sized before the threads start: each writes its own element, so no lock is needed as long as
    // nothing resizes the vectors. They are read only after the joins.
    std::vector<long> statuses(4, 0);
    std::vector<double> seconds(4, 0);
    for (int i = 0; i < 4; ++i)
        fetchers.emplace_back([&, i] {
            std::string name = "{\"name\":\"n" + std::to_string(i) + "\"}";
            seconds[i] = SecondsOf(
                [&] { statuses[i] = server.Request("POST", "/v3/games/players/name", name, headers).status; });
        });
    // Gives the renames time to reach the stopped database before health is timed.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    long health = 0;
    double healthSeconds = SecondsOf([&] { health = server.Request("GET", "/healthz").status; });
    EXPECT_EQ(health, 200);
    EXPECT_LT(healthSeconds, 1.0);
    for (auto& fetcher : fetchers) fetcher.join();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(statuses[i], 503) << i;
        EXPECT_LT(seconds[i], 1.0 + 2.5) << "within the statement time-out (1 s) and a margin";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));
    EXPECT_EQ(server.Request("GET", "/readyz").status, 503) << "not ready while storage is stalled";
    frozen.Thaw();
    long after = 0;
    // Up to 100 tries with 100 ms between them, about ten seconds plus the requests themselves,
    // since connections may take a while to recover. The first 200 ends the loop.
    for (int attempt = 0; attempt < 100 && after != 200; ++attempt) {
        after = server.Request("GET", fetch, "", headers).status;
        if (after != 200) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(after, 200);
}

}  // namespace
