#pragma once
#include <nlohmann/json.hpp>
#include <string>

#include "server/storage/StorageTypes.h"

namespace GameServer {

/// Event-log records as the game writes them and the server stores them:
/// the header members every record carries, the body as the server keeps it
/// (compact, members sorted) and the content hash it computes on upload.
class SyntheticRecords {
public:
    static nlohmann::json Header(PlayerId player, int sessionId, const std::string& appVersion, double eventAtMs);
    /// The stored row of `record`, received at `receivedAt` (seconds).
    static EventRecord Stored(GameId game, PlayerId player, const std::string& channel, const nlohmann::json& record,
                              std::int64_t receivedAt);
};

}  // namespace GameServer
