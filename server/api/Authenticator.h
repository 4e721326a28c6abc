#pragma once
#include <optional>

#include "server/api/ServerContext.h"

namespace GameServer {

/// Takes the player of a player-scoped request from its bearer secret, never
/// from the body or query: a missing or unknown secret is 401, a request that
/// names another player 403. Under --auth optional a request without the
/// header is taken at its word (and logged). Also applies the per-player rate limit.
class Authenticator {
public:
    /// `claimed`: the player id the request names (body or query), if any.
    /// Returns the player to act for; -1 only under --auth optional with no
    /// header and no claim.
    static PlayerId Require(ServerContext& server, const RequestContext& request, std::optional<PlayerId> claimed);
};

}  // namespace GameServer
