#pragma once
#include <string>

#include "server/auth/ProviderVerifier.h"
#include "server/core/Clock.h"
#include "server/core/Metrics.h"
#include "server/core/RateLimiter.h"
#include "server/core/ServerOptions.h"
#include "server/http/HttpTypes.h"
#include "server/privacy/PlayerErasure.h"
#include "server/storage/BindingStore.h"
#include "server/storage/EventLogWriter.h"
#include "server/storage/PlayerSecretCache.h"
#include "server/storage/PlayerStore.h"
#include "server/storage/PrivacyStore.h"

namespace GameServer {

/// What every handler works with; owned by GameServerApp.
struct ServerContext {
    PlayerStore& players;
    BindingStore& bindings;
    PlayerSecretCache& secrets;  ///< secret hash -> player, for every authenticated request
    const ServerOptions& options;
    Metrics& metrics;
    Clock& clock;
    const std::string& secretKey;  ///< HMAC key for player secrets and login tokens
    ProviderVerifier* verifier;    ///< null: no provider can be verified
    EventLogWriter& eventLog;
    RateLimiter& playerLimiter;
    PrivacyStore& privacy;
    PlayerErasure& erasure;

    std::string HashSecret(const std::string& secret) const;
};

/// One request with its game resolved.
struct RequestContext {
    const HttpRequest& request;
    Game game;
};

}  // namespace GameServer
