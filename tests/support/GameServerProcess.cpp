/*
 * Runs the server binary as a child process and talks to it over loopback HTTP. The constructor
 * only settles the data folder and storage URL; Start turns the options into a command line,
 * forks, and polls for the port file that the child writes. Requests then go to that port, while
 * Admin runs a second binary on the same storage and waits for it to exit. A positive pid means
 * there is a child not yet reaped, so Stop, Kill and a failed Start reset it once waitpid has
 * collected the child.
 */
#include "tests/support/GameServerProcess.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace TestSupport {
namespace {

std::string RandomTag() {
    // Process id and clock are mixed in so that test processes running side by side get different
    // tags even where random_device is deterministic.
    std::random_device device;
    std::mt19937_64 random(device() ^ static_cast<std::uint64_t>(::getpid()) ^
                           static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::ostringstream out;
    out << std::hex << random();
    return out.str();
}

// A file that does not exist reads as an empty string, which Start relies on while it polls for
// the port file.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs `argv` with stdout to `outFile` and stderr to `errFile`; returns the pid.
pid_t Spawn(const std::vector<std::string>& argv, const std::filesystem::path& outFile,
            const std::filesystem::path& errFile) {
    // The array is built before the fork: in the child of a multi-threaded process, allocating
    // could block on a lock that another thread held. The pointers borrow from `argv`, and execv
    // needs the closing null.
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t child = ::fork();
    // execv returns only on failure. _exit then ends the child without running the exit handlers
    // or flushing the stream buffers copied from the test process, and the parent sees status 127.
    if (child == 0) {
        // Append mode matters when both paths name the same file, as for the server log: the two
        // descriptors have separate offsets and would otherwise overwrite each other. It also
        // keeps earlier output when a server restarts in the same folder.
        int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (out >= 0) ::dup2(out, 1);
        if (err >= 0) ::dup2(err, 2);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    return child;
}

size_t CollectBody(char* data, size_t size, size_t count, void* user) {
    // curl hands the body over in pieces, so each is appended. Returning less than the full size
    // would make curl abort the transfer.
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// curl calls this once per header line. "Retry-After: 5" is stored as "retry-after" with value
// "5"; the status line has no colon and is skipped. A repeated name keeps its last value.
size_t CollectHeader(char* data, size_t size, size_t count, void* user) {
    std::string line(data, size * count);
    auto colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ')) value.erase(0, 1);
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
        (*static_cast<std::map<std::string, std::string>*>(user))[name] = value;
    }
    return size * count;
}

}  // namespace

std::filesystem::path GameServerProcess::ServerBinary() {
    return std::filesystem::path(GAME_BINARY_DIR) / "server" / "gameserver";
}

std::filesystem::path GameServerProcess::AdminBinary() {
    return std::filesystem::path(GAME_BINARY_DIR) / "server" / "gameserver-admin";
}

std::string GameServerProcess::GamePackageId() { return TEST_SUPPORT_GAME_PACKAGE_ID; }

std::string GameServerProcess::UniqueGameId(const std::string& name) { return "test." + name + "." + RandomTag(); }

GameServerProcess::GameServerProcess() : GameServerProcess(Options{}) {}

GameServerProcess::GameServerProcess(Options opts) : options(std::move(opts)) {
    // A folder named by the caller is not owned, so it outlives this object and a second one can
    // restart the server on the same data.
    if (!options.dataDir.empty()) {
        dataDir = options.dataDir;
        std::filesystem::create_directories(dataDir);
    } else {
        std::string pattern = (std::filesystem::temp_directory_path() / "gameserver-test-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so `pattern` holds the real folder name
        // afterwards.
        if (::mkdtemp(pattern.data())) dataDir = pattern;
        ownsDataDir = true;
    }
    // The first non-empty choice wins: the option, then the environment variable, then a SQLite
    // file. The last one needs dataDir, which is why the folder is settled first.
    storageUrl = options.storage;
    if (storageUrl.empty()) {
        if (const char* env = std::getenv("GAMESERVER_TEST_STORAGE"); env && *env) storageUrl = env;
    }
    if (storageUrl.empty()) storageUrl = "sqlite:" + (dataDir / "gameserver.sqlite").string();
}

GameServerProcess::~GameServerProcess() {
    // The server has to be gone before its folder is removed, or it could still be writing there.
    if (pid > 0) Stop();
    // Setting the variable to any value, even an empty one, keeps the folder for inspection.
    if (ownsDataDir && !std::getenv("GAMESERVER_TEST_KEEP")) {
        // The error_code overload reports failures without throwing, which a destructor must not
        // do.
        std::error_code ignored;
        std::filesystem::remove_all(dataDir, ignored);
    }
}

bool GameServerProcess::Start() {
    if (pid > 0) return true;
    std::filesystem::path portFile = dataDir / "port";
    // In a reused folder the port file of the previous run would be taken for the new server's
    // answer.
    std::filesystem::remove(portFile);
    std::vector<std::string> argv = {
        ServerBinary().string(), "--port",    "0",        "--port-file", portFile.string(), "--data-dir",
        dataDir.string(),        "--storage", storageUrl, "--auth",      options.auth};
    // Extra arguments may name these themselves (each option is given once).
    auto given = [&](const char* name) {
        // Only a whole element equal to the name counts, so "--listen" must be its own entry in
        // extraArgs; "--listen=..." would not suppress the default.
        return std::find(options.extraArgs.begin(), options.extraArgs.end(), name) != options.extraArgs.end();
    };
    if (!given("--listen")) argv.insert(argv.end(), {"--listen", "127.0.0.1"});
    if (!given("--threads")) argv.insert(argv.end(), {"--threads", "4"});
    // A shared database keeps the fingerprint of one key: every server on it uses that key's file.
    if (const char* key = std::getenv("GAMESERVER_TEST_KEY_FILE");
        key && *key && !given("--secret-key-file") &&
        storageUrl != "sqlite:" + (dataDir / "gameserver.sqlite").string())
        argv.insert(argv.end(), {"--secret-key-file", key});
    if (!given("--workers")) argv.insert(argv.end(), {"--workers", "8"});
    // No load balancer to wait for: a test's stop need not drain.
    if (!given("--drain-seconds")) argv.insert(argv.end(), {"--drain-seconds", "0"});
    if (const char* redis = std::getenv("GAMESERVER_TEST_REDIS"); redis && *redis && options.sharedRedis) {
        argv.push_back("--redis");
        argv.push_back(redis);
    }
    for (const auto& game : options.games) {
        argv.push_back("--game");
        argv.push_back(game);
    }
    for (int board : options.boards) {
        argv.push_back("--board");
        argv.push_back(std::to_string(board));
    }
    if (options.fakeVerifier) {
        argv.push_back("--provider-verifier");
        argv.push_back("fake");
    }
    if (options.liftRateLimits) {
        for (const char* arg : {"--rate-register", "0", "--rate-player", "0"}) argv.push_back(arg);
    }
    if (options.fixedTime) {
        argv.push_back("--fixed-time");
        argv.push_back(std::to_string(*options.fixedTime));
    }
    std::filesystem::path adminPortFile = dataDir / "admin-port";
    if (options.adminListen) {
        std::filesystem::remove(adminPortFile);
        argv.insert(argv.end(), {"--admin-listen", "127.0.0.1:0", "--admin-port-file", adminPortFile.string()});
    }
    argv.insert(argv.end(), options.extraArgs.begin(), options.extraArgs.end());
    pid = Spawn(argv, dataDir / "server.log", dataDir / "server.log");
    if (pid <= 0) return false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // Checking for an early exit ends the wait at once instead of after 15 seconds. The pid is
        // dropped because the system may reuse it after the child is reaped, and a later signal
        // would hit a stranger.
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return false;
        }
        std::string text = ReadAll(portFile);
        // The closing newline shows that the number is complete. Without this check, a read in the
        // middle of a write could take "4512" for "45123".
        if (!text.empty() && text.back() == '\n') {
            port = std::atoi(text.c_str());
            // The console's port file is written before the public one.
            if (options.adminListen) adminPort = std::atoi(ReadAll(adminPortFile).c_str());
            return port > 0 && (!options.adminListen || adminPort > 0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The time limit passed with the child still alive, so it is killed and reaped; Start can then
    // be called again.
    Kill();
    return false;
}

// The result is -1 if nothing runs, if a signal ended the server, or if it had to be killed after
// 10 seconds. Otherwise it is the server's own exit status.
int GameServerProcess::Stop() {
    if (pid <= 0) return -1;
    ::kill(pid, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    // waitpid has no time limit of its own, hence the polling with WNOHANG.
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Kill();
    return -1;
}

// A blocking wait is fine here because SIGKILL cannot be caught or ignored. The wait also keeps
// the child from staying behind as a zombie.
void GameServerProcess::Kill() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
}

std::string GameServerProcess::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port); }

std::string GameServerProcess::Log() const { return ReadAll(dataDir / "server.log"); }

int GameServerProcess::Admin(const std::vector<std::string>& args, std::string* output) const {
    std::vector<std::string> argv = {AdminBinary().string(), "--storage", storageUrl, "--data-dir", dataDir.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    // Each call has its own output file, so overlapping calls do not mix their results. Error
    // output is gathered in admin.log instead and never reaches `output`.
    std::filesystem::path out = dataDir / ("admin-" + RandomTag() + ".out");
    pid_t child = Spawn(argv, out, dataDir / "admin.log");
    int status = 0;
    // This wait has no time limit: a command that hangs blocks the test.
    if (child <= 0 || ::waitpid(child, &status, 0) != child) return -1;
    if (output) *output = ReadAll(out);
    std::filesystem::remove(out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool GameServerProcess::CreateBoard(const std::string& packageId, int board, std::int64_t periodSeconds) const {
    // The game is created before the board that refers to it, and a non-zero exit ends the
    // sequence there.
    if (Admin({"create-game", packageId}) != 0) return false;
    std::vector<std::string> args = {"create-board", "--game", packageId, "--board", std::to_string(board)};
    // A period of 0, the default, leaves the option out, so the admin tool decides.
    if (periodSeconds > 0) {
        args.push_back("--period-seconds");
        args.push_back(std::to_string(periodSeconds));
    }
    return Admin(args) == 0;
}

bool GameServerProcess::SetRemoteConfig(const std::string& packageId, const std::string& key,
                                        const std::string& value) const {
    return Admin({"create-game", packageId}) == 0 && Admin({"set-config", "--game", packageId, key, value}) == 0;
}

HttpAnswer GameServerProcess::Request(const std::string& method, const std::string& target, const std::string& body,
                                      const std::vector<std::string>& headers) const {
    return RequestTo(port, method, target, body, headers);
}

HttpAnswer GameServerProcess::AdminRequest(const std::string& method, const std::string& target,
                                           const std::string& body, const std::vector<std::string>& headers) const {
    return RequestTo(adminPort, method, target, body, headers);
}

// Each call uses a fresh curl handle and shares no connection with earlier ones. On a failed
// transfer the status stays 0, though the body may hold what had already arrived.
HttpAnswer GameServerProcess::RequestTo(int toPort, const std::string& method, const std::string& target,
                                        const std::string& body, const std::vector<std::string>& headers) const {
    HttpAnswer answer;
    CURL* curl = curl_easy_init();
    if (!curl) return answer;
    std::string url = "http://127.0.0.1:" + std::to_string(toPort) + target;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    // Keeps curl from using signals for its time-outs, which would be unsound in a process with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    if (!body.empty()) {
        // curl keeps only the pointer, so `body` must live until the transfer ends. The explicit
        // size lets it contain zero bytes. This option alone would imply POST; the custom request
        // set above still decides the method name.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    }
    curl_slist* list = nullptr;
    // A header name with nothing after the colon removes curl's own header. Otherwise curl may
    // send "Expect: 100-continue" with a larger body and pause for the server's go-ahead.
    list = curl_slist_append(list, "Expect:");
    if (!body.empty()) list = curl_slist_append(list, "Content-Type: application/json");
    for (const auto& header : headers) list = curl_slist_append(list, header.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, CollectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer.headers);
    if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    // The list is not copied by curl, so it can be freed only after the transfer.
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    return answer;
}

}  // namespace TestSupport
