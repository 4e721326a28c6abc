#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "analytics/ServerAnalytics.h"
#include "analytics/serverlog/RecordList.h"

namespace fs = std::filesystem;

namespace {

struct KilledRun {
    std::set<std::string> acknowledged;
    bool killed = false;
};

// Starts the logging process, lets it run for `runFor`, kills it with SIGKILL
// and returns every id it acknowledged before the kill.
KilledRun LogAndKill(const fs::path& dataDir, const std::string& prefix, std::chrono::microseconds runFor) {
    // Everything the child needs is made before the fork: after it, only
    // async-signal-safe calls until exec.
    char self[] = "/proc/self/exe";
    std::string mode = "--server-log-writer", dir = dataDir.string(), id = prefix;
    char* args[] = {self, mode.data(), dir.data(), id.data(), nullptr};
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        ::execv(self, args);
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // The random moment counts from the child's "ready" (a slow start, as
    // under a sanitizer, must not eat it up).
    std::string out;
    char buffer[4096];
    pollfd readable{pipeFds[0], POLLIN, 0};
    while (out.find("ready\n") == std::string::npos && ::poll(&readable, 1, 10000) > 0) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    std::this_thread::sleep_for(runFor);
    KilledRun run;
    run.killed = ::kill(child, SIGKILL) == 0;
    int status = 0;
    ::waitpid(child, &status, 0);
    run.killed = run.killed && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    // Everything written to the pipe before the kill is still there.
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    std::istringstream lines(out);
    std::string line;
    // A line cut by the kill has no line feed and is not counted.
    while (std::getline(lines, line))
        if (!lines.eof() && line.rfind("ack ", 0) == 0) run.acknowledged.insert(line.substr(4));
    return run;
}

TEST(ServerAnalyticsCrashTest, KilledAtRandomMomentsTheFileStaysLoadableWithEveryAcknowledgedRecord) {
    const fs::path dataDir = fs::temp_directory_path() / ("server-log-crash-" + std::to_string(::getpid()));
    fs::remove_all(dataDir);
    const fs::path file = dataDir / "gol" / "ADgol.gol";
    std::mt19937 random(20261224);
    std::uniform_int_distribution<int> micros(2000, 40000);

    const auto start = std::chrono::steady_clock::now();
    int kills = 0;
    std::size_t acknowledged = 0;
    std::set<std::string> everAcknowledged;
    while (kills < 100 && std::chrono::steady_clock::now() - start < std::chrono::seconds(50)) {
        const KilledRun run =
            LogAndKill(dataDir, "r" + std::to_string(kills), std::chrono::microseconds(micros(random)));
        ASSERT_TRUE(run.killed);
        ++kills;
        everAcknowledged.insert(run.acknowledged.begin(), run.acknowledged.end());
        acknowledged += run.acknowledged.size();

        // Reload as the next run would: the file is whole and holds every
        // record acknowledged in this run and in the ones before.
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const auto parsed = Analytics::RecordList::Parse(text.str());
        ASSERT_TRUE(parsed.whole) << "after kill " << kills << ": " << text.str().substr(0, 200);
        std::set<std::string> present;
        for (const auto& record : parsed.records)
            present.insert(nlohmann::json::parse(record)["adId"].get<std::string>());
        for (const auto& id : everAcknowledged) ASSERT_TRUE(present.count(id)) << id << " lost after kill " << kills;
    }
    RecordProperty("kills", kills);
    RecordProperty("acknowledged", static_cast<int>(acknowledged));
    std::cout << kills << " kills, " << acknowledged << " acknowledged records, all present\n";
    EXPECT_GE(kills, 50);
    EXPECT_GT(acknowledged, 0u);
    fs::remove_all(dataDir);
}

}  // namespace
