#pragma once
#include <nlohmann/json.hpp>

#include "server/console/PanelRoute.h"

namespace GameServer {

/// GET players: the game's players matching `q` by id, device id, bound
/// account id (each exactly) or name (a case-insensitive prefix), in that
/// order of matches, each player once with what matched first. Without `q`:
/// the newest players. Every match is an index lookup.
class PlayerSearch {
public:
    static constexpr std::int64_t DEFAULT_LIMIT = 50;
    static constexpr std::int64_t MAX_LIMIT = 200;

    static nlohmann::json Answer(const PanelRequest& request);
};

}  // namespace GameServer
