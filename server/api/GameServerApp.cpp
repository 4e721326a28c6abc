/*
 * Builds the server from its options, then carries each request from the event loop to a handler
 * and back. HandleAsync answers preflights and cheap requests at once and gives the rest to the
 * worker pool; both ways lead to HandleWeb, which serves a web file or calls Handle. Handle turns
 * exceptions into error answers and counts the request, while Route does the checks and calls the
 * handler. Console requests take their own path through the same pool. The constructor's order
 * matters, since later parts use earlier ones, and the destructor stops the pool first.
 */
#include "server/api/GameServerApp.h"

#include <spdlog/spdlog.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>

#include "server/api/ApiError.h"
#include "server/api/BindingApi.h"
#include "server/api/EventLogApi.h"
#include "server/api/PlayerApi.h"
#include "server/api/PrivacyApi.h"
#include "server/auth/FakeProviderVerifier.h"
#include "server/core/Crypto.h"
#include "server/core/JsonBody.h"
#include "server/rank/RankIndexFactory.h"
#include "server/storage/StorageFactory.h"

namespace GameServer {
namespace {

// How often a server removes event records past the retention (each server
// tries; the storage lets one at a time go ahead).
constexpr std::chrono::seconds RETENTION_INTERVAL{3600};

// Leaves contentType at HttpResponse's default; MetricsRoute, which sends plain text, sets its
// own.
HttpResponse JsonAnswer(int status, const nlohmann::json& body) {
    HttpResponse response;
    response.status = status;
    response.body = body.dump();
    return response;
}

// Accepts digits only, so a sign or a space gives nullopt, while leading zeros pass: "007" is
// board 7. Ten digits at most keep the sum within 9999999999, which fits 64 bits, so the range can
// be checked once after the loop: "2147483647" passes and "2147483648" does not.
std::optional<std::int32_t> BoardNumber(const std::string& text) {
    if (text.empty() || text.size() > 10) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

}  // namespace

std::string GameServerApp::LoadOrCreateSecretKey(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (in) {
        std::string key((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        while (!key.empty() && (key.back() == '\n' || key.back() == '\r' || key.back() == ' ')) key.pop_back();
        // Measured after the trailing line ends and spaces are cut, so padding does not count
        // towards the 32.
        if (key.size() < 32)
            throw std::runtime_error("secret key file " + file.string() + " is shorter than 32 characters");
        return key;
    }
    // The file is there but could not be opened, for example for lack of permission. Going on
    // would put a new key in its place and void every stored hash.
    if (std::filesystem::exists(file)) throw std::runtime_error("cannot read secret key file " + file.string());
    std::string key = Crypto::RandomHex(32);
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    // The key is written under a second name and renamed when complete, so the real name never
    // holds half a key. Both names share a folder, which keeps the rename within one file system.
    std::string temp = file.string() + ".new";
    {
        // A file created under this mask is readable and writable by its owner only. The mask
        // belongs to the whole process, so it is put back as soon as the file is open.
        mode_t old = umask(077);
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        umask(old);
        out << key << "\n";
        // A failed write has to show before the rename, or an incomplete file would become the
        // key.
        if (!out.flush()) throw std::runtime_error("cannot write secret key file " + file.string());
    }
    std::filesystem::rename(temp, file);
    spdlog::info("created a new secret key in {}", file.string());
    return key;
}

// Returns the key only when it fits the database. With neither file nor fingerprint it makes a key
// and records it; with a file alone it adopts that key; with a fingerprint alone, or with two that
// differ, it refuses to start.
std::string GameServerApp::CheckedSecretKey() {
    // The key's fingerprint is kept in the database: a key file lost or
    // swapped would otherwise log every player out for good, silently.
    const std::filesystem::path file =
        options.secretKeyFile.empty() ? options.dataDir / "server.key" : options.secretKeyFile;
    const char* META_KEY = "secret_key_fingerprint";
    // The fixed text in front makes this differ from a plain hash of the key. The first 32 hex
    // digits are kept, which is 128 bits.
    auto fingerprint = [](const std::string& key) { return Crypto::Sha256Hex("gameserver key\n" + key).substr(0, 32); };
    auto stored = storage->GetMeta(META_KEY);
    if (options.newSecretKey) {
        // LoadOrCreateSecretKey would read an existing file back, so the old one has to go first
        // for a new key to be made.
        std::filesystem::remove(file);
        std::string key = LoadOrCreateSecretKey(file);
        // Here true replaces the recorded fingerprint; the normal start below passes false and
        // keeps what is there.
        storage->SetMeta(META_KEY, fingerprint(key), true);
        spdlog::warn("--new-secret-key: a new secret key in {}; every player is logged out", file.string());
        return key;
    }
    if (stored && !std::filesystem::exists(file))
        throw std::runtime_error("the secret key file " + file.string() +
                                 " is missing but the database was made with a key: restore the file from its "
                                 "backup (or start once with --new-secret-key, which logs every player out)");
    std::string key = LoadOrCreateSecretKey(file);
    // Comparing the returned value, not `stored`, also covers a fingerprint that another server
    // recorded after the GetMeta above: the server whose key differs stops here.
    std::string kept = storage->SetMeta(META_KEY, fingerprint(key), false);
    if (kept != fingerprint(key))
        throw std::runtime_error("the secret key file " + file.string() +
                                 " holds another key than the one the database was made with: restore the right "
                                 "file (or start once with --new-secret-key, which logs every player out)");
    return key;
}

// The initialisers read `options`, not `opts`, which has been moved from by then. Members are
// initialised in the order the class declares them, so `options` must stay declared before the
// clock, the rate counter and the limiters, and `sharedRates` before both limiters.
GameServerApp::GameServerApp(ServerOptions opts)
    : options(std::move(opts)),
      clock(options.fixedTime),
      sharedRates(OpenSharedRateCounter(options.redis, options.redisTimeoutMs)),
      registerLimiter(options.rateRegister, sharedRates.get(), "register"),
      playerLimiter(options.ratePlayer, sharedRates.get(), "player") {
    // Has to come before storage, key file and deletion journal, whose default places derive from
    // this folder.
    if (options.dataDir.empty()) options.dataDir = DefaultDataDir();
    std::string webError;
    // The web folder and the CORS origins are checked before storage is opened, so a wrong option
    // stops the start before any migration runs.
    if (!options.webRoot.empty() && !(webRoot = StaticFiles::Open(options.webRoot, webError)))
        throw std::runtime_error(webError);
    for (const auto& origin : options.corsOrigins)
        if (!cors.AddOrigin(origin, webError)) throw std::runtime_error(webError);
    // Authenticated fetches read secrets, names and entries from memory.
    StorageLimits limits{static_cast<std::size_t>(options.pgPool), options.pgConnectTimeoutSeconds,
                         options.pgStatementTimeoutMs, options.pgLockTimeoutMs};
    storage = OpenStorage(options.storage, options.dataDir, limits);
    if (options.migrate) {
        storage->Migrate();
    } else {
        // Deploys that migrate in a step of their own (gameserver-admin migrate).
        auto status = storage->GetMigrationStatus();
        // A difference either way is refused: a database at version 6 does not suit a server at 5
        // any more than the reverse.
        if (status.currentVersion != status.latestVersion)
            throw std::runtime_error("--no-migrate: the database has schema version " +
                                     std::to_string(status.currentVersion) + ", this server needs " +
                                     std::to_string(status.latestVersion) + " (run gameserver-admin migrate)");
    }
    rank = OpenRankIndex(options.redis, options.redisTimeoutMs);
    // Needs the schema in place, as the fingerprint is read from storage, and has to precede the
    // context, which takes the key.
    secretKey = CheckedSecretKey();
    // With an empty option or "none" the verifier stays null, and BindingApi::Login then answers
    // every log-in with 403.
    if (options.providerVerifier == "fake") {
        if (!IsLoopbackAddress(options.listen))
            throw std::runtime_error("--provider-verifier fake is accepted only on a loopback listener");
        spdlog::warn("provider verifier: fake (tests only: any token \"{}<authId>\" is taken as genuine)",
                     FakeProviderVerifier::TOKEN_PREFIX);
        verifier = std::make_unique<FakeProviderVerifier>();
    } else if (!options.providerVerifier.empty() && options.providerVerifier != "none") {
        throw std::runtime_error("unknown provider verifier \"" + options.providerVerifier + "\"");
    }
    eventLog = std::make_unique<EventLogWriter>(*storage);
    // Authenticated fetches read secrets, boards, names and entries from memory.
    stamp = std::make_unique<RequestStamp>(*storage);
    secrets = std::make_unique<PlayerSecretCache>(*storage, *stamp);
    erasure = std::make_unique<PlayerErasure>(
        *storage, options.deletionJournal.empty() ? options.dataDir / "deletions.jsonl" : options.deletionJournal);
    // Values go to ServerContext's members by position, so a change of their order there needs the
    // same change here. The one storage object fills several places, and the verifier pointer may
    // be null.
    context.reset(new ServerContext{*storage, *storage, *secrets, options, metrics, clock, secretKey, verifier.get(),
                                    *eventLog, playerLimiter, *storage, *erasure});
    leaderboardDomain = std::make_unique<Leaderboards>(*storage, *rank, *stamp, clock);
    leaderboards = std::make_unique<LeaderboardApi>(*context, *leaderboardDomain);
    if (!options.adminListen.empty()) {
        std::filesystem::path consoleFiles = options.adminFiles;
        // By default the console's files lie beside the running program: /opt/game/server gives
        // /opt/game/console-web. If the link cannot be read, the path comes back empty without an
        // exception, and "console-web" is taken relative to the working directory.
        if (consoleFiles.empty()) {
            std::error_code ec;
            consoleFiles = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "console-web";
        }
        console = std::make_unique<ConsoleRouter>(
            *storage, *context, consoleFiles, [this](const HttpRequest& request) { return ClientAddress(request); });
        auto listen = ParseHostPort(options.adminListen);
        if (listen && !IsLoopbackAddress(listen->address) && !options.adminSecureCookies)
            spdlog::warn("console: listening on {} without --admin-secure-cookies: reach it only through TLS",
                         options.adminListen);
    }
    // Writes the configured games and boards to storage first, so that the index rebuild runs with
    // them in place.
    Provision();
    leaderboardDomain->RebuildIndex();
    metrics.CountRankRebuild();
    if (options.retainEventsDays > 0) {
        // Takes the time from the server's own clock, so a fixed time given in the options governs
        // retention too.
        retention =
            std::make_unique<EventRetention>(*storage, options.retainEventsDays, [this] { return clock.NowSeconds(); });
        retention->Start(RETENTION_INTERVAL);
        spdlog::info("retention: event records are kept {} days", options.retainEventsDays);
    }
    if (!options.authRequired) spdlog::warn("--auth optional: player requests without a secret are accepted");
    // Set before the watcher starts, so readiness begins with the usual two seconds of credit
    // instead of an unset time.
    lastHealthy.store(std::chrono::steady_clock::now().time_since_epoch().count());
    watcher = std::thread([this] { Watch(); });
    // Zero or less means four workers per hardware thread, 32 on a machine with eight.
    // hardware_concurrency may return 0 when the number is unknown; the max then still gives four.
    std::size_t workers = options.workers > 0 ? static_cast<std::size_t>(options.workers)
                                              : 4 * std::max(1u, std::thread::hardware_concurrency());
    // Comes last because its jobs use everything built above.
    pool = std::make_unique<WorkerPool>(workers, static_cast<std::size_t>(options.workerQueue), metrics);
}

// The pool goes first, as its jobs use the storage, the console and the event log. The watcher
// must be joined, since destroying a joinable std::thread ends the process. Stopping the event log
// again after Flush does nothing.
GameServerApp::~GameServerApp() {
    pool.reset();
    if (retention) retention->Stop();
    {
        // Set under the lock, so the watcher cannot test the flag, miss the wake-up and then sleep
        // out its interval.
        std::lock_guard lock(watchMutex);
        watchStop = true;
    }
    watchWake.notify_all();
    if (watcher.joinable()) watcher.join();
    if (eventLog) eventLog->Stop();
}

void GameServerApp::Watch() {
    // Pings on a thread of its own: /readyz reads the outcome and never
    // waits on a stalled storage itself.
    std::unique_lock lock(watchMutex);
    while (!watchStop) {
        // The lock is released during the ping, so the destructor can set watchStop without
        // waiting for a slow storage.
        lock.unlock();
        bool healthy = false;
        try {
            // The rank index is asked only when storage has answered. After a false result or an
            // exception lastHealthy keeps its old time, and ReadyRoute lets it run out.
            healthy = storage->Ping() && rank->Ping();
        } catch (const std::exception& error) {
            spdlog::warn("readiness ping failed: {}", error.what());
        }
        if (healthy) lastHealthy.store(std::chrono::steady_clock::now().time_since_epoch().count());
        lock.lock();
        // Looks again after 250 ms, or at once on shutdown. Against ReadyRoute's two seconds, a
        // few quick failures in a row do not yet make the server unready.
        watchWake.wait_for(lock, std::chrono::milliseconds(250), [this] { return watchStop; });
    }
}

void GameServerApp::HandleAsync(HttpRequest request, std::function<void(HttpResponse)> done) {
    if (auto preflight = cors.Preflight(request)) {
        done(std::move(*preflight));
        return;
    }
    RouteMatch match = Routes().Match(request.method, request.path);
    // The web build's files are read from disk: off the event loop, like storage.
    const bool file = !match.route && webRoot && (request.method == "GET" || request.method == "HEAD");
    // An unknown path, a wrong method or an oversized body is refused without touching storage, so
    // it is answered here and takes no worker. A possible web file is the exception: it matches no
    // route, yet goes to the pool.
    bool inline_ = !file && (!match.route || !match.methodAllowed || match.route->run == RouteRun::Inline ||
                             request.body.size() > BodyLimitOf(match.route));
    if (inline_) {
        done(HandleWeb(request));
        return;
    }
    // Shared between the job and this call: the request and the callback have to outlive this
    // function, and they are still needed here when Submit refuses the job.
    auto shared = std::make_shared<std::pair<HttpRequest, std::function<void(HttpResponse)>>>(std::move(request),
                                                                                              std::move(done));
    bool queued = pool->Submit([this, shared] { shared->second(HandleWeb(shared->first)); });
    // The queue is full, so the client hears at once and is told to retry after a second; nothing
    // waits on the event loop.
    if (!queued) {
        ApiError error(503, "server busy");
        error.retryAfter = 1;
        shared->second(Refuse(shared->first, error));
    }
}

void GameServerApp::HandleConsoleAsync(HttpRequest request, std::function<void(HttpResponse)> done) {
    auto shared = std::make_shared<std::pair<HttpRequest, std::function<void(HttpResponse)>>>(std::move(request),
                                                                                              std::move(done));
    // Password hashing and the panels' queries take a while: never on the event loop.
    bool queued = pool->Submit([this, shared] { shared->second(HandleConsole(shared->first)); });
    if (!queued) {
        ApiError error(503, "server busy");
        error.retryAfter = 1;
        shared->second(ErrorAnswer(error));
    }
}

// Follows the pattern of Handle for the console's own listener. With no console configured the
// request becomes a plain 404, counted like the others.
HttpResponse GameServerApp::HandleConsole(const HttpRequest& request) {
    auto started = std::chrono::steady_clock::now();
    std::string label = "console";
    HttpResponse response;
    try {
        RequestStamp::Scope scope;
        if (!console) throw ApiError(404, "no console here");
        response = console->Handle(request, label);
    } catch (const ApiError& error) {
        response = ErrorAnswer(error);
    } catch (const StorageError& error) {
        metrics.CountStorageError();
        spdlog::error("storage error on {}: {}", label, error.what());
        response = ErrorAnswer(ApiError(503, "storage unavailable"));
    } catch (const std::exception& error) {
        spdlog::error("internal error on {}: {}", label, error.what());
        response = ErrorAnswer(ApiError(500, "internal error"));
    }
    Count(request, label, response.status, started);
    return response;
}

void GameServerApp::Flush() {
    // Stop lets the writer store what is queued before it joins the thread. Batches submitted
    // afterwards are not lost: Submit then writes them on the caller's own thread.
    if (eventLog) eventLog->Stop();
}

// Runs at every start, so it has to be repeatable.
void GameServerApp::Provision() {
    for (const auto& game : options.games) {
        Game stored = storage->EnsureGame(game.packageId);
        for (const auto& board : game.boards)
            storage->EnsureBoard(Board{stored.id, board.number, board.periodSeconds, board.periodAnchor});
        auto existing = storage->GetRemoteConfig(stored.id);
        // Only keys not yet stored are written: a value changed in the database survives a
        // restart, even when the options still hold the old one.
        for (const auto& [key, value] : game.remoteConfig)
            if (!existing.contains(key)) storage->SetRemoteConfig(stored.id, key, value);
    }
}

// The forwarded header counts only when the direct peer is listed in trustedProxies; otherwise
// clients could name their own address and so choose the key the registration limit uses. From "a,
// b" the result is "b". A missing header or a blank last entry gives the peer itself.
std::string GameServerApp::ClientAddress(const HttpRequest& request) const {
    for (const auto& proxy : options.trustedProxies) {
        if (proxy != request.peer) continue;
        if (const auto* forwarded = request.Header("x-forwarded-for")) {
            // The proxy appends the address it saw last.
            std::string last =
                forwarded->substr(forwarded->rfind(',') == std::string::npos ? 0 : forwarded->rfind(',') + 1);
            while (!last.empty() && last.front() == ' ') last.erase(0, 1);
            while (!last.empty() && last.back() == ' ') last.pop_back();
            if (!last.empty()) return last;
        }
    }
    return request.peer;
}

Game GameServerApp::ResolveGame(const HttpRequest& request, bool fallBackToDefault) {
    const std::string* pn = request.Header("pn");
    if (!pn || pn->empty()) {
        // Only routes marked GameOrDefault may leave the header out. They get the configured
        // default or, when that is unset or not found, the first game listed.
        if (!fallBackToDefault) throw ApiError(400, "missing \"pn\" header (the game's package id)");
        if (!options.defaultGame.empty()) {
            if (auto game = storage->FindGame(options.defaultGame)) return *game;
        }
        auto games = storage->ListGames();
        if (games.empty()) throw ApiError(404, "no game is configured");
        return games.front();
    }
    {
        // Games are never removed: a game once found stays valid.
        std::shared_lock lock(gameCacheMutex);
        // Many requests may read at once under the shared lock. It is released at the end of this
        // block, so the storage lookup below holds no lock.
        if (auto it = gameCache.find(*pn); it != gameCache.end()) return it->second;
    }
    auto game = storage->FindGame(*pn);
    // Thrown before the cache is touched: unknown names are not remembered, so a game added later
    // is found without a restart.
    if (!game) throw ApiError(404, "unknown game");
    std::unique_lock lock(gameCacheMutex);
    // Past 10000 entries games still resolve, only through storage each time. When two requests
    // miss the same name together, emplace keeps the first entry.
    if (gameCache.size() < 10000) gameCache.emplace(*pn, *game);
    return *game;
}

// Each row gives method, pattern, handler, authentication, body limit, where it runs and a
// description. Route itself only resolves the game: for rows marked Player, the code behind the
// handler has to call Authenticator::Require, so a new row alone protects nothing.
const RouteTable& GameServerApp::Routes() {
    using A = GameServerApp;
    using enum AuthKind;
    using enum BodyLimit;
    using enum RouteRun;
    // A function-local static is built once, on first use, even when several threads arrive
    // together; after that it is only read.
    static const RouteTable table({
        {"GET", "/healthz", &A::HealthRoute, None, Small, Inline, "process up (never waits for storage)"},
        {"GET", "/readyz", &A::ReadyRoute, None, Small, Inline,
         "storage, rank index and workers answer; 503 otherwise"},
        {"GET", "/metrics", &A::MetricsRoute, None, Small, Inline, "Prometheus text exposition"},
        {"GET", "/v1/config/remote", &A::RemoteConfigRoute, GameOrDefault, Small, Worker, "remote configuration"},
        {"POST", "/v3/games/players", &A::RegisterRoute, Game, Small, Worker, "register a player"},
        {"POST", "/v3/games/players/name", &A::RenameRoute, Player, Small, Worker, "rename the player"},
        {"GET", "/v3/games/players/me/export", &A::ExportRoute, Player, Small, Worker,
         "everything held about the player"},
        {"DELETE", "/v3/games/players/me", &A::DeleteMeRoute, Player, Small, Worker,
         "delete the player and all their data"},
        {"POST", "/v4/games/services/login", &A::LoginRoute, Game, Small, Worker, "account log-in"},
        {"POST", "/v4/games/services/logout", &A::LogoutRoute, Player, Small, Worker, "account log-out"},
        {"POST", "/v3/games/facebook/logout", &A::SocialLogoutRoute, Player, Small, Worker, "social log-out"},
        {"POST", "/v4/eventlog/ad", &A::EventLogRoute, Player, EventLog, Worker, "ad event records"},
        {"POST", "/v4/eventlog/level", &A::EventLogRoute, Player, EventLog, Worker, "level event records"},
        {"POST", "/v3/games/leaderboards/{id}/add", &A::ScoreWriteRoute, Player, Small, Worker,
         "write a score, keeping the best"},
        {"POST", "/v3/games/leaderboards/{id}/update", &A::ScoreWriteRoute, Player, Small, Worker, "set a score"},
        {"GET", "/v3/games/leaderboards/{id}/scopes/periodically/info", &A::PeriodInfoRoute, Player, Small, Worker,
         "seconds left in the period"},
        {"GET", "/v3/games/leaderboards/{id}/scopes/{scope}", &A::FetchRoute, Player, Small, Worker,
         "global list around the player"},
        {"GET", "/v3/games/leaderboards/{id}/scopes/{scope}/friends", &A::FetchRoute, Player, Small, Worker,
         "friends list"},
        {"GET", "/v3/games/leaderboards/{id}/scopes/{scope}/country", &A::FetchRoute, Player, Small, Worker,
         "country list"},
    });
    return table;
}

std::string GameServerApp::RouteTableMarkdown() { return Routes().Markdown(); }

std::size_t GameServerApp::BodyLimitOf(const RouteSpec* route) const {
    // A null route, meaning an unknown path, falls under the general limit.
    return route && route->body == BodyLimit::EventLog ? options.EventLogLimit() : options.maxBody;
}

// Gives every request an answer and a count, whatever the handler throws. ApiError derives from
// std::exception, so its catch has to come before the general one, or each refusal would turn into
// a 500. The client sees only a general text for storage and internal errors; the details go to
// the log.
HttpResponse GameServerApp::Handle(const HttpRequest& request) {
    auto started = std::chrono::steady_clock::now();
    RouteMatch match = Routes().Match(request.method, request.path);
    HttpResponse response;
    try {
        RequestStamp::Scope scope;
        response = Route(request, match);
    } catch (const ApiError& error) {
        response = ErrorAnswer(error);
    } catch (const StorageError& error) {
        metrics.CountStorageError();
        spdlog::error("storage error on {}: {}", match.Label(), error.what());
        response = ErrorAnswer(ApiError(503, "storage unavailable"));
    } catch (const std::exception& error) {
        spdlog::error("internal error on {}: {}", match.Label(), error.what());
        response = ErrorAnswer(ApiError(500, "internal error"));
    }
    Count(request, match.Label(), response.status, started);
    return response;
}

HttpResponse GameServerApp::HandleWeb(const HttpRequest& request) {
    std::optional<HttpResponse> response;
    // The console is served on its own listener only, whatever the web build's folder holds.
    if (request.path == "/admin" || request.path.starts_with("/admin/")) {
        response = Refuse(request, ApiError(404, "no such resource"));
        cors.Decorate(request, *response);
        return std::move(*response);
    }
    // API paths win over files of the same name. When Serve returns nothing, the request goes on
    // to Handle, which answers 404.
    if (webRoot && !Routes().Match(request.method, request.path).route) response = webRoot->Serve(request);
    if (!response) response = Handle(request);
    // Applied to error answers as well: without the CORS headers a browser would hide even the
    // error from a page of another origin.
    cors.Decorate(request, *response);
    return std::move(*response);
}

// Answers a request whose handler is not run, and counts it under the same label it would have had
// in Handle.
HttpResponse GameServerApp::Refuse(const HttpRequest& request, const ApiError& error) {
    auto started = std::chrono::steady_clock::now();
    HttpResponse response = ErrorAnswer(error);
    Count(request, Routes().Match(request.method, request.path).Label(), response.status, started);
    return response;
}

void GameServerApp::Count(const HttpRequest& request, std::string_view label, int status,
                          std::chrono::steady_clock::time_point started) {
    // Measured from the start of handling, so time spent waiting in the pool's queue is not
    // included.
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    metrics.CountRequest(label, status, seconds);
    // Access log: never bodies, queries, tokens or secrets.
    if (options.accessLog)
        spdlog::info("{} {} {} {} {:.1f}ms", ClientAddress(request), request.method.size() <= 16 ? request.method : "?",
                     label, status, seconds * 1000.0);
}

// A limit of -1 means none, so a limit of 0 is still reported; a retryAfter of 0 leaves the header
// out.
HttpResponse GameServerApp::ErrorAnswer(const ApiError& error) {
    nlohmann::json body{{"error", error.what()}};
    if (error.limit >= 0) body["limit"] = error.limit;
    HttpResponse response = JsonAnswer(error.status, body);
    if (error.retryAfter > 0) response.headers.emplace_back("Retry-After", std::to_string(error.retryAfter));
    return response;
}

HttpResponse GameServerApp::Route(const HttpRequest& request, const RouteMatch& match) {
    std::size_t limit = BodyLimitOf(match.route);
    // Size comes first, so an oversized body gets 413 even on an unknown path. A body of exactly
    // the limit passes.
    if (request.body.size() > limit) {
        ApiError error(413, "request body larger than " + std::to_string(limit) + " bytes");
        error.limit = static_cast<long long>(limit);
        throw error;
    }
    if (!match.route) throw ApiError(404, "no such resource");
    if (!match.methodAllowed) throw ApiError(405, "method not allowed");
    RouteCall call{request, *match.route, match.params};
    // Resolved only after path and method are accepted. Routes without authentication skip it,
    // which keeps /healthz away from storage.
    if (call.route.auth != AuthKind::None) call.game = ResolveGame(request, call.route.auth == AuthKind::GameOrDefault);
    return (this->*call.route.handler)(call);
}

nlohmann::json GameServerApp::JsonOf(const RouteCall& call) {
    const std::string& body = call.request.body;
    // Tested apart from the parser to give a clearer message than a syntax error.
    if (body.empty()) throw ApiError(400, "a JSON body is required");
    auto parsed = ParseJsonBody(body);
    if (!parsed.value) throw ApiError(400, parsed.error);
    return std::move(*parsed.value);
}

std::int32_t GameServerApp::BoardOf(const RouteCall& call) {
    // The first placeholder of the pattern is the board. A malformed number is answered as 404,
    // like a resource that does not exist, not as a bad request.
    auto board = BoardNumber(call.params.at(0));
    if (!board) throw ApiError(404, "no such leaderboard");
    return *board;
}

HttpResponse GameServerApp::HealthRoute(RouteCall&) { return JsonAnswer(200, {{"status", "ok"}}); }

HttpResponse GameServerApp::ReadyRoute(RouteCall&) {
    // lastHealthy holds steady-clock ticks, so changes of the wall clock do not matter. A good
    // ping 1.9 seconds ago still counts, one 2 seconds ago does not; draining or a saturated pool
    // also gives 503.
    auto sinceHealthy =
        std::chrono::steady_clock::now().time_since_epoch() - std::chrono::steady_clock::duration(lastHealthy.load());
    bool ready = !draining.load() && sinceHealthy < std::chrono::seconds(2) && !pool->Saturated();
    return JsonAnswer(ready ? 200 : 503, {{"status", ready ? "ready" : "unavailable"}});
}

HttpResponse GameServerApp::MetricsRoute(RouteCall&) {
    // Refreshed at each scrape, just before rendering; a storage that reports no pool figures
    // leaves the metric alone.
    if (auto waits = storage->ConnectionPoolWaits()) metrics.SetStoragePoolWaits(waits->count, waits->seconds);
    HttpResponse response;
    response.body = metrics.Render();
    response.contentType = "text/plain; version=0.0.4";
    return response;
}

HttpResponse GameServerApp::RemoteConfigRoute(RouteCall& call) {
    // Starts as an object because a default json value is null: a game without settings then
    // answers {} and not null.
    nlohmann::json values = nlohmann::json::object();
    for (const auto& [key, value] : storage->GetRemoteConfig(call.game.id)) values[key] = value;
    return JsonAnswer(200, values);
}

HttpResponse GameServerApp::RegisterRoute(RouteCall& call) {
    // Limited by address, as there is no player yet, and before the body is parsed, so malformed
    // attempts use up the allowance too.
    if (int wait = registerLimiter.Acquire(ClientAddress(call.request))) {
        metrics.CountRateLimited();
        ApiError error(429, "too many registrations from this address");
        error.retryAfter = wait;
        throw error;
    }
    auto body = JsonOf(call);
    auto answer = PlayerApi::Register(*context, RequestContext{call.request, call.game}, body);
    // Reached only when Register did not throw, so refused registrations are not counted.
    metrics.CountRegistration(call.game.packageId);
    return JsonAnswer(200, answer);
}

HttpResponse GameServerApp::RenameRoute(RouteCall& call) {
    auto body = JsonOf(call);
    return JsonAnswer(200, PlayerApi::Rename(*context, RequestContext{call.request, call.game}, body));
}

HttpResponse GameServerApp::ExportRoute(RouteCall& call) {
    // Returned as it is, since Export builds the whole HttpResponse itself.
    return PrivacyApi::Export(*context, RequestContext{call.request, call.game});
}

HttpResponse GameServerApp::DeleteMeRoute(RouteCall& call) {
    return JsonAnswer(200, PrivacyApi::Delete(*context, RequestContext{call.request, call.game}));
}

HttpResponse GameServerApp::LoginRoute(RouteCall& call) {
    auto body = JsonOf(call);
    return JsonAnswer(200, BindingApi::Login(*context, RequestContext{call.request, call.game}, body));
}

HttpResponse GameServerApp::LogoutRoute(RouteCall& call) {
    auto body = JsonOf(call);
    return JsonAnswer(200, BindingApi::Logout(*context, RequestContext{call.request, call.game}, body));
}

HttpResponse GameServerApp::SocialLogoutRoute(RouteCall& call) {
    auto body = JsonOf(call);
    return JsonAnswer(200, BindingApi::SocialLogout(*context, RequestContext{call.request, call.game}, body));
}

HttpResponse GameServerApp::EventLogRoute(RouteCall& call) {
    // The text after the last slash names the channel: "/v4/eventlog/ad" gives "ad". Both upload
    // routes share this handler.
    std::string channel(call.route.pattern.substr(call.route.pattern.rfind('/') + 1));
    // Counted before parsing: a parsed value costs many times its text.
    auto shape = CountJsonShape(call.request.body, "events", MAX_BATCH_RECORDS, MAX_BATCH_VALUES);
    // A batch of exactly the maximum passes.
    if (shape.items > MAX_BATCH_RECORDS)
        throw ApiError(413, "more than " + std::to_string(MAX_BATCH_RECORDS) + " records in one batch");
    if (shape.values > MAX_BATCH_VALUES)
        throw ApiError(413, "more than " + std::to_string(MAX_BATCH_VALUES) + " JSON values in one batch");
    auto body = JsonOf(call);
    auto answer = EventLogApi::Upload(*context, RequestContext{call.request, call.game}, channel, body);
    // Upload's answer supplies the numbers; a field it leaves out counts as 0.
    metrics.CountRecords(call.game.packageId, channel, answer.value("stored", std::int64_t{0}),
                         answer.value("invalid", std::int64_t{0}));
    return JsonAnswer(200, answer);
}

HttpResponse GameServerApp::ScoreWriteRoute(RouteCall& call) {
    // Read before the body, so a bad board number gives 404 even when the JSON is broken too.
    std::int32_t board = BoardOf(call);
    auto body = JsonOf(call);
    // The route's ending alone sets the mode: "/add" keeps the better score, "/update" replaces
    // it.
    auto mode = call.route.pattern.ends_with("/add") ? ScoreWriteMode::KeepBest : ScoreWriteMode::Set;
    auto answer = leaderboards->Write(RequestContext{call.request, call.game}, board, body, mode);
    metrics.CountScoreWrite(call.game.packageId, board);
    return JsonAnswer(200, answer);
}

HttpResponse GameServerApp::PeriodInfoRoute(RouteCall& call) {
    std::int32_t board = BoardOf(call);
    return JsonAnswer(200, leaderboards->PeriodInfo(RequestContext{call.request, call.game}, board));
}

HttpResponse GameServerApp::FetchRoute(RouteCall& call) {
    std::int32_t board = BoardOf(call);
    ListKind kind = ListKind::Global;
    // Tests the route's pattern, not the request path, so a request for ".../scopes/friends"
    // matches "{scope}" and stays a global list.
    if (call.route.pattern.ends_with("/friends")) kind = ListKind::Friends;
    if (call.route.pattern.ends_with("/country")) kind = ListKind::Country;
    HttpResponse response;
    // Fetch returns finished text, so it goes into the body directly and not through JsonAnswer.
    // The scope is passed on as it came.
    response.body = leaderboards->Fetch(RequestContext{call.request, call.game}, board, call.params.at(1), kind);
    return response;
}

}  // namespace GameServer
