/*
 * Settles which player a request acts for: the bearer secret is hashed with the server key and
 * looked up within the request's game. A claimed id is compared only after that lookup, so with a
 * header present it can cause a refusal but cannot choose the player. The per-player limit is
 * charged last, once the id is settled.
 */
#include "server/api/Authenticator.h"

#include <spdlog/spdlog.h>

#include "server/api/ApiError.h"
#include "server/core/Crypto.h"

namespace GameServer {

std::string ServerContext::HashSecret(const std::string& secret) const {
    // Stored hashes match only while the server key stays the same; a new key voids them all.
    return Crypto::HmacSha256Hex(secretKey, secret);
}

PlayerId Authenticator::Require(ServerContext& server, const RequestContext& context, std::optional<PlayerId> claimed) {
    const std::string* header = context.request.Header("authorization");
    PlayerId player = -1;
    if (!header) {
        if (server.options.authRequired) throw ApiError(401, "missing Authorization: Bearer <secret>");
        player = claimed.value_or(-1);
        spdlog::warn("request without Authorization accepted (--auth optional): {} {} player {}",
                     context.request.method, context.request.path, player);
    } else {
        static constexpr std::string_view PREFIX = "Bearer ";
        if (!header->starts_with(PREFIX) || header->size() == PREFIX.size())
            throw ApiError(401, "Authorization must be Bearer <secret>");
        std::string secret = header->substr(PREFIX.size());
        auto found = server.secrets.FindPlayerBySecret(context.game.id, server.HashSecret(secret));
        if (!found) throw ApiError(401, "unknown player secret");
        player = *found;
        if (claimed && *claimed != player) throw ApiError(403, "the request names another player");
    }
    if (player >= 0) {
        // Player 7 of game 2 counts under "2:7"; a non-zero result is the wait in seconds.
        if (int wait = server.playerLimiter.Acquire(std::to_string(context.game.id) + ":" + std::to_string(player))) {
            server.metrics.CountRateLimited();
            ApiError error(429, "too many requests for this player");
            error.retryAfter = wait;
            throw error;
        }
    }
    return player;
}

}  // namespace GameServer
