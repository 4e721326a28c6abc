#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>

#include "server/api/ApiError.h"
#include "server/api/LeaderboardApi.h"
#include "server/api/RouteTable.h"
#include "server/api/ServerContext.h"
#include "server/console/ConsoleRouter.h"
#include "server/core/WorkerPool.h"
#include "server/http/HttpTypes.h"
#include "server/privacy/EventRetention.h"
#include "server/web/CorsPolicy.h"
#include "server/web/StaticFiles.h"

namespace GameServer {

/// The whole service behind the transport: opens the storage (migrating it)
/// and the rank index, provisions the configured games, and answers requests.
/// Handle is thread-safe and never throws.
class GameServerApp {
public:
    /// An event-log batch holds at most this many records (the SDK sends at most 500)
    static constexpr std::size_t MAX_BATCH_RECORDS = 5000;
    /// and this many JSON values in all, which bounds what parsing it costs.
    static constexpr std::size_t MAX_BATCH_VALUES = 120000;

    explicit GameServerApp(ServerOptions options);
    ~GameServerApp();
    GameServerApp(const GameServerApp&) = delete;
    GameServerApp& operator=(const GameServerApp&) = delete;

    HttpResponse Handle(const HttpRequest& request);
    /// Handle, with the web build's files and the cross-origin grants around it.
    HttpResponse HandleWeb(const HttpRequest& request);
    /// Answers on the calling thread when the route runs inline (health,
    /// metrics, refusals), else on the worker pool; a full pool answers 503
    /// with Retry-After at once. `done` may run on another thread.
    void HandleAsync(HttpRequest request, std::function<void(HttpResponse)> done);
    /// The operator console's listener (--admin-listen): its page and API,
    /// nothing else. Answered on the worker pool, like storage routes.
    void HandleConsoleAsync(HttpRequest request, std::function<void(HttpResponse)> done);
    HttpResponse HandleConsole(const HttpRequest& request);
    /// SIGTERM: /readyz answers 503 from now on (the load balancer stops sending).
    void SetDraining() { draining.store(true); }
    /// The answer to a request the transport refuses before its handler
    /// (413 from its headers, 503 when full), counted like any other.
    HttpResponse Refuse(const HttpRequest& request, const ApiError& error);
    /// Stores what is still queued (event-log group commit); later requests still work.
    void Flush();

    const ServerOptions& Options() const { return options; }
    Metrics& Counters() { return metrics; }
    /// The body limit of a matched route (--max-body for none).
    std::size_t BodyLimitOf(const RouteSpec* route) const;

    /// Every route the server answers: the router, the metrics' route labels
    /// and the docs' route list all come from it.
    static const RouteTable& Routes();
    static std::string RouteTableMarkdown();

    /// Reads the HMAC key from `file`, creating it (0600, 256 random bits) when missing.
    static std::string LoadOrCreateSecretKey(const std::filesystem::path& file);

private:
    ServerOptions options;
    std::unique_ptr<Storage> storage;
    std::unique_ptr<RankIndex> rank;
    Metrics metrics;
    Clock clock;
    std::string secretKey;
    std::unique_ptr<ProviderVerifier> verifier;
    std::unique_ptr<EventLogWriter> eventLog;
    std::unique_ptr<SharedRateCounter> sharedRates;  ///< Redis when --redis: limits count across servers
    RateLimiter registerLimiter;
    RateLimiter playerLimiter;
    std::unique_ptr<RequestStamp> stamp;
    std::unique_ptr<PlayerSecretCache> secrets;
    std::unique_ptr<ServerContext> context;
    std::unique_ptr<Leaderboards> leaderboardDomain;
    std::unique_ptr<LeaderboardApi> leaderboards;
    std::unique_ptr<EventRetention> retention;
    std::unique_ptr<PlayerErasure> erasure;
    std::unique_ptr<ConsoleRouter> console;  ///< with --admin-listen only
    // A web build on the same origin (--web-root) and the origins elsewhere
    // allowed to call the SDK's routes (--cors-origin); read-only after start.
    std::optional<StaticFiles> webRoot;
    CorsPolicy cors;
    std::shared_mutex gameCacheMutex;
    std::map<std::string, Game> gameCache;
    std::atomic<bool> draining{false};
    /// When storage and rank index last answered a ping (steady clock, ns), kept by the watcher.
    std::atomic<std::int64_t> lastHealthy{0};
    std::mutex watchMutex;
    std::condition_variable watchWake;
    bool watchStop = false;
    std::thread watcher;
    std::unique_ptr<WorkerPool> pool;  ///< last: its jobs use everything above

    void Watch();

    void Provision();
    /// The secret key, checked against the fingerprint the database keeps.
    std::string CheckedSecretKey();
    HttpResponse Route(const HttpRequest& request, const RouteMatch& match);
    void Count(const HttpRequest& request, std::string_view label, int status,
               std::chrono::steady_clock::time_point started);
    static HttpResponse ErrorAnswer(const ApiError& error);
    static nlohmann::json JsonOf(const RouteCall& call);
    static std::int32_t BoardOf(const RouteCall& call);

    HttpResponse HealthRoute(RouteCall& call);
    HttpResponse ReadyRoute(RouteCall& call);
    HttpResponse MetricsRoute(RouteCall& call);
    HttpResponse RemoteConfigRoute(RouteCall& call);
    HttpResponse RegisterRoute(RouteCall& call);
    HttpResponse RenameRoute(RouteCall& call);
    HttpResponse ExportRoute(RouteCall& call);
    HttpResponse DeleteMeRoute(RouteCall& call);
    HttpResponse LoginRoute(RouteCall& call);
    HttpResponse LogoutRoute(RouteCall& call);
    HttpResponse SocialLogoutRoute(RouteCall& call);
    HttpResponse EventLogRoute(RouteCall& call);
    HttpResponse ScoreWriteRoute(RouteCall& call);
    HttpResponse PeriodInfoRoute(RouteCall& call);
    HttpResponse FetchRoute(RouteCall& call);
    Game ResolveGame(const HttpRequest& request, bool fallBackToDefault);
    std::string ClientAddress(const HttpRequest& request) const;
};

}  // namespace GameServer
