#include "server/api/PrivacyApi.h"

#include <spdlog/spdlog.h>

#include "server/api/ApiError.h"
#include "server/api/Authenticator.h"
#include "server/privacy/PlayerDataExport.h"
#include "server/privacy/PlayerErasure.h"

namespace GameServer {

PlayerId PrivacyApi::RequireOwnSecret(ServerContext& server, const RequestContext& context) {
    // Whatever the auth mode: nobody reads or deletes a player without their secret.
    if (!context.request.Header("authorization")) throw ApiError(401, "the player's secret is required");
    const PlayerId player = Authenticator::Require(server, context, std::nullopt);
    if (player < 0) throw ApiError(401, "the player's secret is required");
    return player;
}

HttpResponse PrivacyApi::Export(ServerContext& server, const RequestContext& context) {
    const PlayerId player = RequireOwnSecret(server, context);
    HttpResponse response;
    const bool found = PlayerDataExport::Write(server.privacy, context.game, player, server.clock.NowSeconds(),
                                               [&](std::string_view piece) { response.body.append(piece); });
    if (!found) throw ApiError(404, "no such player");
    response.headers.emplace_back("Content-Disposition", "attachment; filename=\"my-player-data.json\"");
    response.headers.emplace_back("Cache-Control", "no-store");
    spdlog::info("player {} of game {} exported their data ({} bytes)", player, context.game.id, response.body.size());
    return response;
}

nlohmann::json PrivacyApi::Delete(ServerContext& server, const RequestContext& context) {
    const PlayerId player = RequireOwnSecret(server, context);
    const std::size_t rows = server.erasure.Delete(context.game.id, player, server.clock.NowSeconds());
    spdlog::info("player {} of game {} deleted their data ({} rows)", player, context.game.id, rows);
    return {{"deleted", true}, {"playerId", player}};
}

}  // namespace GameServer
