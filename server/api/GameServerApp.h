#pragma once
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "server/api/LeaderboardApi.h"
#include "server/api/ServerContext.h"
#include "server/http/HttpTypes.h"
#include "server/privacy/EventRetention.h"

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
    /// Stores what is still queued (event-log group commit); later requests still work.
    void Flush();

    const ServerOptions& Options() const { return options; }
    /// Largest body any route accepts (the transport refuses beyond it).
    std::size_t TransportBodyLimit() const;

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
    std::unique_ptr<RequestStamp> stamp;
    std::unique_ptr<PlayerSecretCache> secrets;
    std::unique_ptr<ServerContext> context;
    std::unique_ptr<Leaderboards> leaderboardDomain;
    std::unique_ptr<LeaderboardApi> leaderboards;
    std::unique_ptr<EventRetention> retention;
    std::unique_ptr<PlayerErasure> erasure;
    std::shared_mutex gameCacheMutex;
    std::map<std::string, Game> gameCache;

    void Provision();
    HttpResponse Route(const HttpRequest& request, std::string& routeLabel);
    Game ResolveGame(const HttpRequest& request, bool fallBackToDefault);
    std::string ClientAddress(const HttpRequest& request) const;
};

}  // namespace GameServer
