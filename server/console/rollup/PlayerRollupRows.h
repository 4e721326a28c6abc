#pragma once
#include <nlohmann/json.hpp>

#include "server/storage/SqlAccess.h"
#include "server/storage/StorageTypes.h"

namespace GameServer {

/// Every roll-up row kept about one player (what a deletion removes), table
/// by table, each row as an object of its columns: part of the player's export.
class PlayerRollupRows {
public:
    static nlohmann::ordered_json Read(SqlAccess& sql, GameId game, PlayerId player);
};

}  // namespace GameServer
