#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/storage/StorageTypes.h"

namespace GameServer {

class Storage;
struct ServerContext;

/// One read of a console panel, after the session and the operator's role
/// were checked: the game, the query string's members, and what to read.
struct PanelRequest {
    GameId game = 0;
    std::map<std::string, std::string> query;
    Storage& storage;
    ServerContext& context;
    std::int64_t now = 0;  ///< seconds since 1970 UTC
};

/// A request the panel cannot answer (a missing or malformed parameter, an
/// unknown player): answered with `status` and {"error": message}.
struct PanelError : std::runtime_error {
    int status;
    PanelError(int code, const std::string& message) : std::runtime_error(message), status(code) {}
};

using PanelHandler = std::function<nlohmann::json(const PanelRequest&)>;

/// GET /admin/api/<path>, readable by every role.
struct PanelRoute {
    std::string path;
    PanelHandler handler;
};

/// What the players and their activity say: overview, funnel, ads.
std::vector<PanelRoute> ActivityPanelRoutes();
/// Who a player is: search, a player's page, leaderboards.
std::vector<PanelRoute> PlayerPanelRoutes();

}  // namespace GameServer
