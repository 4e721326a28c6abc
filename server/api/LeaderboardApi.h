#pragma once
#include <nlohmann/json.hpp>
#include <string>

#include "server/api/ServerContext.h"
#include "server/leaderboard/Leaderboards.h"

namespace GameServer {

/// The leaderboard requests: add, update, fetch (global, friends, country)
/// and the "periodically" info. Parses them, hands them to the leaderboards
/// and writes the answers.
class LeaderboardApi {
public:
    static constexpr int MAX_LIMIT = 100;
    static constexpr std::size_t MAX_METADATA_BYTES = 4096;
    /// Scores stay within what a JSON double carries exactly.
    static constexpr std::int64_t MAX_ABS_SCORE = (std::int64_t{1} << 53) - 1;

    LeaderboardApi(ServerContext& server, Leaderboards& leaderboards) : server(server), leaderboards(leaderboards) {}

    nlohmann::json Write(const RequestContext& context, std::int32_t board, const nlohmann::json& body,
                         ScoreWriteMode mode);
    /// The answer's JSON text, written directly (a fetch builds no JSON tree).
    std::string Fetch(const RequestContext& context, std::int32_t board, const std::string& scope, ListKind kind);
    nlohmann::json PeriodInfo(const RequestContext& context, std::int32_t board);

    /// Appends one fetched item, byte for byte as nlohmann dumps the item's
    /// object: {"avatarUrl","class" (when set),"countryCode","metadata","name","playerId","rank","score"}.
    static void AppendItem(std::string& out, const ScoreEntry& entry, const Player& player, std::int64_t rank);
    /// The row's item at `rank`: its text is written once per row (kept in
    /// the row) and copied around the rank after that. A row whose text
    /// cannot be written is written per fetch, which then fails on it.
    static void AppendRow(std::string& out, const ShownRow& row, std::int64_t rank);
    /// The row's kept text, written at the first call.
    static const ShownRow::Text& ShownText(const ShownRow& row);
    /// The metadata member's text: the stored object as nlohmann writes it, "{}" for none or not an object.
    static const std::string& ShownMetadata(const std::string& stored);

private:
    ServerContext& server;
    Leaderboards& leaderboards;

    Board RequireBoard(const RequestContext& context, std::int32_t number);
};

}  // namespace GameServer
