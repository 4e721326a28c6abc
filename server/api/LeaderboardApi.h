#pragma once
#include <chrono>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "server/api/ServerContext.h"

namespace GameServer {

enum class ListKind { Global, Friends, Country };

/// Leaderboards: add, update, fetch (global, friends, country) and the
/// "periodically" info. Every write goes to the board's three scopes:
/// "lifetime", "periodically" (the board's period) and "monthly" (UTC months).
class LeaderboardApi {
public:
    static constexpr int MAX_LIMIT = 100;
    static constexpr std::size_t MAX_METADATA_BYTES = 4096;
    /// A friends list is sorted per request: it holds the player and at most
    /// this many friends (the lowest ids when the operator imported more).
    static constexpr std::size_t MAX_FRIENDS_LISTED = 1000;
    /// Scores stay within what a JSON double carries exactly.
    static constexpr std::int64_t MAX_ABS_SCORE = (std::int64_t{1} << 53) - 1;

    explicit LeaderboardApi(ServerContext& server) : server(server) {}

    nlohmann::json Write(const RequestContext& context, std::int32_t board, const nlohmann::json& body,
                         ScoreWriteMode mode);
    /// The answer's JSON text, written directly (a fetch builds no JSON tree).
    std::string Fetch(const RequestContext& context, std::int32_t board, const std::string& scope, ListKind kind);
    nlohmann::json PeriodInfo(const RequestContext& context, std::int32_t board);

    /// Loads every stored list into the rank index (start-up).
    void RebuildIndex();

    /// The list a scope names at `now`; none for an unknown scope.
    static std::optional<ScoreListKey> ListFor(const Board& board, const std::string& scope,
                                               std::optional<std::int32_t> clazz, std::int64_t now);

    /// Appends one fetched item, byte for byte as nlohmann dumps the item's
    /// object: {"avatarUrl","class" (when set),"countryCode","metadata","name","playerId","rank","score"}.
    static void AppendItem(std::string& out, const ScoreEntry& entry, const Player& player, std::int64_t rank);
    /// Writes the row's `shown` text: the item up to its rank, then the rest.
    /// Left empty when the row cannot be written (the fetch then fails on it).
    static void RenderShown(ScoreWithPlayer& row);
    /// The row's item, from its `shown` text when it has one.
    static void AppendRow(std::string& out, const ScoreWithPlayer& row, std::int64_t rank);
    /// The metadata member's text: the stored object as nlohmann writes it, "{}" for none or not an object.
    static const std::string& ShownMetadata(const std::string& stored);

private:
    ServerContext& server;
    /// A list's load and its updates do not interleave; fetches of loaded lists share it.
    std::shared_mutex indexMutex;
    static constexpr std::chrono::seconds BOARD_CACHE_TIME{5};
    std::shared_mutex boardCacheMutex;
    std::map<std::pair<GameId, std::int32_t>, std::pair<Board, std::chrono::steady_clock::time_point>> boardCache;
    /// Country list name -> the storage's CountryVersion it was loaded at (under indexMutex).
    std::unordered_map<std::string, std::int64_t> countryListVersions;

    struct Window {
        std::vector<SharedScoreRow> rows;
        std::int64_t start = 0;  ///< 0-based position of the first row
    };

    Board RequireBoard(const RequestContext& context, std::int32_t number);
    void EnsureLoaded(const ScoreListKey& key, const std::string& name);
    /// EnsureLoaded for a country's list; also reloads it when a country
    /// changed since it was loaded. indexMutex held.
    void EnsureCountryLoaded(const ScoreListKey& key, const std::string& country, const std::string& name,
                             std::int64_t version);
    /// The window of an indexed list (global, or the country's when given).
    Window IndexedWindow(const ScoreListKey& key, const std::optional<std::string>& country, PlayerId player,
                         std::int64_t above, std::int64_t limit);
    /// True when the list is loaded (and a country list at `version`); indexMutex held, shared at least.
    bool CurrentLocked(const std::string& name, const std::optional<std::string>& country, std::int64_t version);
};

}  // namespace GameServer
