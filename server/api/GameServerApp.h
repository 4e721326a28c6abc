#pragma once
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "server/api/ApiError.h"
#include "server/api/LeaderboardApi.h"
#include "server/api/RouteTable.h"
#include "server/api/ServerContext.h"
#include "server/http/HttpTypes.h"

namespace GameServer {

/// The whole service behind the transport: opens the storage (migrating it)
/// and the rank index, provisions the configured games, and answers requests.
/// Handle is thread-safe and never throws.
class GameServerApp {
public:
    explicit GameServerApp(ServerOptions options);
    ~GameServerApp();
    GameServerApp(const GameServerApp&) = delete;
    GameServerApp& operator=(const GameServerApp&) = delete;

    HttpResponse Handle(const HttpRequest& request);
    /// The answer to a request the transport refuses before its handler
    /// (413 from its headers, 503 when full), counted like any other.
    HttpResponse Refuse(const HttpRequest& request, const ApiError& error);
    /// Stores what is still queued (event-log group commit); later requests still work.
    void Flush();

    const ServerOptions& Options() const { return options; }
    /// Largest body any route accepts (the transport refuses beyond it).
    std::size_t TransportBodyLimit() const;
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
    RateLimiter registerLimiter;
    RateLimiter playerLimiter;
    std::unique_ptr<ServerContext> context;
    std::unique_ptr<LeaderboardApi> leaderboards;
    std::shared_mutex gameCacheMutex;
    std::map<std::string, Game> gameCache;

    void Provision();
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
