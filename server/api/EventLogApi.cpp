/*
 * Turns an uploaded batch of events into records for the event log. Each record is tied to the
 * authenticated player, given a content hash and marked as well-formed or not; a malformed record
 * is kept with its mark, not refused. The log reports how many records it added, and the rest of
 * the batch is counted as duplicates in the metrics and the reply.
 */
#include "server/api/EventLogApi.h"

#include <spdlog/spdlog.h>

#include "server/api/ApiError.h"
#include "server/api/Authenticator.h"
#include "server/core/Crypto.h"

namespace GameServer {

// Equal events get equal hashes: dump writes object keys in sorted order, so {"b":1,"a":2} and
// {"a":2,"b":1} give the same text. The top-level userId is left out, and the channel goes in
// front, so the same record in two channels hashes differently.
std::string EventLogApi::ContentHash(const std::string& channel, const nlohmann::json& record) {
    std::string canonical;
    if (record.is_object()) {
        nlohmann::json copy = record;  // depth already checked when parsed
        copy.erase("userId");
        canonical = copy.dump();
    } else {
        canonical = record.dump();
    }
    return Crypto::Sha256Hex(channel + "\n" + canonical);
}

bool EventLogApi::IsWellFormed(const std::string& channel, const nlohmann::json& record) {
    if (!record.is_object()) return false;
    auto has = [&](const char* name, auto test) {
        auto it = record.find(name);
        return it != record.end() && test(*it);
    };
    auto isNumber = [](const nlohmann::json& v) { return v.is_number(); };
    auto isString = [](const nlohmann::json& v) { return v.is_string(); };
    if (!has("userId", isNumber) || !has("sessionId", isNumber) || !has("appVersion", isString) ||
        !has("eventAt", isNumber))
        return false;
    // Channels other than ad are held to the level rules below.
    if (channel == "ad") {
        for (const char* name : {"adId", "adPlatform", "adNetwork", "adType", "state", "currency"})
            if (!has(name, isString)) return false;
        return has("revenue", isNumber);
    }
    auto data = record.find("data");
    if (data == record.end() || !data->is_object()) return false;
    auto level = data->find("level");
    auto result = data->find("result");
    return level != data->end() && level->is_number() && result != data->end() && result->is_string();
}

nlohmann::json EventLogApi::Upload(ServerContext& server, const RequestContext& context, const std::string& channel,
                                   const nlohmann::json& body) {
    // The player first: records are attributed to who sends them, whatever
    // "userId" they carry.
    PlayerId player = Authenticator::Require(server, context, std::nullopt);
    if (!body.is_object()) throw ApiError(400, "body must be a JSON object");
    auto events = body.find("events");
    if (events == body.end() || !events->is_array()) throw ApiError(400, "\"events\" must be an array");

    std::vector<EventRecord> records;
    records.reserve(events->size());
    std::int64_t invalid = 0;
    std::int64_t now = server.clock.NowSeconds();
    for (const auto& record : *events) {
        EventRecord stored;
        stored.gameId = context.game.id;
        stored.playerId = player;
        if (player < 0 && record.is_object()) {
            // --auth optional with no header: the record's own id is all there is.
            auto it = record.find("userId");
            // A missing or non-integer userId leaves playerId negative.
            if (it != record.end() && it->is_number_integer()) stored.playerId = it->get<std::int64_t>();
        }
        stored.channel = channel;
        stored.contentHash = ContentHash(channel, record);
        // The stored text keeps userId, unlike the hashed one.
        stored.body = record.dump();
        stored.valid = IsWellFormed(channel, record);
        stored.receivedAt = now;
        if (!stored.valid) ++invalid;
        records.push_back(std::move(stored));
    }
    // The vector is moved away here, so the total below comes from the events array.
    std::size_t added = records.empty() ? 0 : server.eventLog.Submit(std::move(records));
    std::int64_t total = static_cast<std::int64_t>(events->size());
    // With 5 received and 3 added, 2 are duplicates. Invalid ones are counted apart and may be in
    // either group.
    std::int64_t duplicates = total - static_cast<std::int64_t>(added);
    server.metrics.AddIngested(static_cast<std::int64_t>(added), duplicates, invalid);
    if (invalid > 0)
        spdlog::info("event log {}: {} of {} records kept aside as not well-formed", channel, invalid, total);
    return {{"received", total}, {"stored", added}, {"duplicates", duplicates}, {"invalid", invalid}};
}

}  // namespace GameServer
