#pragma once
#include <nlohmann/json.hpp>

#include "server/api/ServerContext.h"
#include "server/http/HttpTypes.h"

namespace GameServer {

/// The player's own data: a copy of everything held about them
/// (GET "/v3/games/players/me/export") and its deletion
/// (DELETE "/v3/games/players/me"). Both act only for the holder of the
/// player's secret, even under --auth optional; after the deletion that
/// secret is unknown (401).
class PrivacyApi {
public:
    static HttpResponse Export(ServerContext& server, const RequestContext& context);
    static nlohmann::json Delete(ServerContext& server, const RequestContext& context);
    /// The export document of `player` in an unlinked file, ready to send;
    /// null when the game has no such player. Throws StorageError when the
    /// file cannot be written.
    static std::shared_ptr<BodyFile> ExportFile(PrivacyStore& store, const Game& game, PlayerId player,
                                                std::int64_t now);

private:
    static PlayerId RequireOwnSecret(ServerContext& server, const RequestContext& context);
};

}  // namespace GameServer
