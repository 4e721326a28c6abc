#pragma once
#include <nlohmann/json.hpp>

#include "server/api/ServerContext.h"

namespace GameServer {

/// Registration (POST "/v3/games/players") and rename ("/v3/games/players/name").
class PlayerApi {
public:
    static constexpr std::size_t MAX_NAME_BYTES = 128;
    static constexpr std::size_t MAX_DEVICE_TEXT_BYTES = 256;

    static nlohmann::json Register(ServerContext& server, const RequestContext& context, const nlohmann::json& body);
    static nlohmann::json Rename(ServerContext& server, const RequestContext& context, const nlohmann::json& body);

    /// A fresh 256-bit secret for a player on one device; only its HMAC is stored.
    static std::string NewSecret(ServerContext& server, GameId game, PlayerId player);
    /// The name given, or "Player " + a short random tag when none was.
    static std::string NameOrDefault(const std::optional<std::string>& name);
};

}  // namespace GameServer
