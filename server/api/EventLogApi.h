#pragma once
#include <nlohmann/json.hpp>
#include <string>

#include "server/api/ServerContext.h"

namespace GameServer {

/// Event-log uploads: POST "/v4/eventlog/ad" and "/v4/eventlog/level".
/// A well-formed batch ({"events": [...]}) is always answered 200 once every
/// record is stored; records that are not well-formed are stored aside
/// (valid = false) and counted, never a reason to refuse the batch.
class EventLogApi {
public:
    static nlohmann::json Upload(ServerContext& server, const RequestContext& context, const std::string& channel,
                                 const nlohmann::json& body);

    /// Hex SHA-256 of the channel and the record's canonical text (members
    /// sorted, no white space) without "userId", which the SDK restamps.
    static std::string ContentHash(const std::string& channel, const nlohmann::json& record);
    /// True for a record of the channel's format.
    static bool IsWellFormed(const std::string& channel, const nlohmann::json& record);
};

}  // namespace GameServer
