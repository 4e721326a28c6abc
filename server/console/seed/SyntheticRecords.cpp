#include "server/console/seed/SyntheticRecords.h"

#include "server/api/EventLogApi.h"

namespace GameServer {

nlohmann::json SyntheticRecords::Header(PlayerId player, int sessionId, const std::string& appVersion,
                                        double eventAtMs) {
    // The device writes milliseconds with their fraction (a double clock reading).
    return {{"userId", player}, {"sessionId", sessionId}, {"appVersion", appVersion}, {"eventAt", eventAtMs}};
}

EventRecord SyntheticRecords::Stored(GameId game, PlayerId player, const std::string& channel,
                                     const nlohmann::json& record, std::int64_t receivedAt) {
    // The upload handler's own rules, so a seeded row is indistinguishable from an uploaded one.
    EventRecord stored;
    stored.gameId = game;
    stored.playerId = player;
    stored.channel = channel;
    stored.contentHash = EventLogApi::ContentHash(channel, record);
    stored.body = record.dump();
    stored.valid = EventLogApi::IsWellFormed(channel, record);
    stored.receivedAt = receivedAt;
    return stored;
}

}  // namespace GameServer
