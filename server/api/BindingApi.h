#pragma once
#include <nlohmann/json.hpp>

#include "server/api/ServerContext.h"

namespace GameServer {

/// Account binding: POST "/v4/games/services/login" and ".../logout", and the
/// social-network log-out "/v3/games/facebook/logout".
///
/// Log-in: the provider's verifier must call the token genuine (else 403).
/// An account bound before gives its player (the device's id may change);
/// an unbound account binds to the body's player when the body's "deviceId"
/// is that player's, else to a new player. Every log-in returns a new
/// "secret" for the device and a new "loginToken".
class BindingApi {
public:
    static nlohmann::json Login(ServerContext& server, const RequestContext& context, const nlohmann::json& body);
    static nlohmann::json Logout(ServerContext& server, const RequestContext& context, const nlohmann::json& body);
    static nlohmann::json SocialLogout(ServerContext& server, const RequestContext& context,
                                       const nlohmann::json& body);
};

}  // namespace GameServer
