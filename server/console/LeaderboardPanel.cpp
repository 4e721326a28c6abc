/*
 * Answers the console's leaderboard queries as JSON: Boards lists a game's boards, and Board
 * details one of them. Both read board definitions from the request's storage and rankings through
 * ScoreRanks, whose lists are keyed by game, board, bucket and class. A bucket is "lifetime", a
 * period "p:<start>" or a month "m:YYYY-MM"; BucketStart turns the last two into a comparable
 * start time, which serves both to check requests and to order the stored buckets.
 */
#include "server/console/LeaderboardPanel.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "server/console/PlayerPanelParameters.h"
#include "server/console/ScoreRanks.h"
#include "server/storage/Storage.h"

namespace GameServer {
namespace {

// The length test comes first, so the loop never reads past the end of a short string.
bool BucketDigitsAt(const std::string& text, std::size_t from, std::size_t count) {
    if (from + count > text.size()) return false;
    for (std::size_t i = from; i < from + count; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

nlohmann::json BoardClassJson(const std::optional<std::int32_t>& clazz) {
    return clazz ? nlohmann::json(*clazz) : nlohmann::json(nullptr);
}

/// The class a request names: none when absent or empty.
std::optional<std::int32_t> BoardRequestedClass(const PlayerPanelParameters& parameters) {
    auto text = parameters.Text("class");
    if (!text || text->empty()) return std::nullopt;
    auto value = parameters.Integer("class");
    // Checked at 64 bits before the cast, which would otherwise turn an oversized number into some
    // other class.
    if (*value < std::numeric_limits<std::int32_t>::min() || *value > std::numeric_limits<std::int32_t>::max())
        throw PanelError(400, "\"class\" is out of range");
    return static_cast<std::int32_t>(*value);
}

}  // namespace

// Gives the start a bucket's name encodes, or nullopt when it has none, which includes "lifetime".
// A "p:" name carries its start as a number and skips the month checks.
std::optional<std::int64_t> LeaderboardPanel::BucketStart(const std::string& bucket) {
    if (bucket.rfind("p:", 0) == 0) return PlayerPanelParameters::ParseInteger(bucket.substr(2));
    // "m:YYYY-MM", as the monthly scope writes it.
    if (bucket.size() != 9 || bucket.rfind("m:", 0) != 0 || bucket[6] != '-' || !BucketDigitsAt(bucket, 2, 4) ||
        !BucketDigitsAt(bucket, 7, 2))
        return std::nullopt;
    int year = std::stoi(bucket.substr(2, 4));
    unsigned month = static_cast<unsigned>(std::stoi(bucket.substr(7, 2)));
    if (month < 1 || month > 12) return std::nullopt;
    using namespace std::chrono;
    // Midnight UTC on the first of the month, in seconds since 1970: "m:2024-03" gives 1709251200.
    sys_days first{year_month_day{std::chrono::year{year}, std::chrono::month{month}, day{1}}};
    return duration_cast<seconds>(first.time_since_epoch()).count();
}

// "lifetime" needs its own test because BucketStart finds no start in it.
bool LeaderboardPanel::IsBucket(const std::string& bucket) {
    return bucket == "lifetime" || BucketStart(bucket).has_value();
}

nlohmann::json LeaderboardPanel::Boards(const PanelRequest& request) {
    ScoreRanks ranks(request.storage);
    nlohmann::json boards = nlohmann::json::array();
    auto listed = request.storage.ListBoards(request.game);
    std::sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
    for (const auto& board : listed) {
        std::int64_t size = 0;
        nlohmann::json classes = nlohmann::json::array();
        // Each class has a separate list, so the board's lifetime size is the sum over them: lists
        // of 3 and 5 entries give 8.
        for (const auto& clazz : ranks.Classes(request.game, board.number, "lifetime")) {
            size += ranks.Size({request.game, board.number, "lifetime", clazz});
            classes.push_back(BoardClassJson(clazz));
        }
        boards.push_back({{"board", board.number},
                          {"periodSeconds", board.periodSeconds},
                          {"periodAnchor", board.periodAnchor},
                          {"lifetimeSize", size},
                          {"classes", classes}});
    }
    return {{"boards", boards}};
}

// Parameters are checked before the board is looked up, so a malformed request gets 400 even if
// the board does not exist, and 404 means only that the board is missing. The requested bucket
// selects the entries, size and player standing, while the bucket list covers all stored buckets
// for the requested class.
nlohmann::json LeaderboardPanel::Board(const PanelRequest& request) {
    PlayerPanelParameters parameters(request);
    const std::int64_t number = parameters.RequiredInteger("board");
    if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max())
        throw PanelError(400, "\"board\" is out of range");
    const std::string bucket = parameters.Text("bucket").value_or("lifetime");
    if (!IsBucket(bucket)) throw PanelError(400, "\"bucket\" must be lifetime, p:<period start> or m:<yyyy-mm>");
    const auto clazz = BoardRequestedClass(parameters);
    const auto player = parameters.Integer("player");
    const std::int64_t limit = parameters.Limit("limit", DEFAULT_LIMIT, MAX_LIMIT);
    const auto board = request.storage.FindBoard(request.game, static_cast<std::int32_t>(number));
    if (!board) throw PanelError(404, "no board " + std::to_string(number) + " in this game");

    ScoreRanks ranks(request.storage);
    // An absent class stays nullopt in the key and is reported as null in the reply.
    const ScoreListKey list{request.game, board->number, bucket, clazz};

    nlohmann::json entries = nlohmann::json::array();
    for (const auto& entry : ranks.Top(list, limit)) {
        entries.push_back({{"rank", entry.rank},
                           {"playerId", entry.playerId},
                           {"name", entry.name},
                           {"score", entry.score},
                           {"reachedAt", entry.reachedAt / 1000000}});
    }

    // Newest first: the lifetime list, then periods and months by their start.
    auto stored = ranks.Buckets(request.game, board->number);
    // Keeps a strict ordering, as the sort requires: "lifetime" compared with itself yields false.
    // Periods and months mix by start, so "m:2024-03" (1709251200) precedes "p:1700000000". Names
    // without a readable start go last, and ties fall back to the text.
    std::stable_sort(stored.begin(), stored.end(), [](const std::string& a, const std::string& b) {
        auto startA = BucketStart(a), startB = BucketStart(b);
        if (a == "lifetime" || b == "lifetime") return a == "lifetime" && b != "lifetime";
        if (startA && startB && *startA != *startB) return *startA > *startB;
        if (startA.has_value() != startB.has_value()) return startA.has_value();
        return a < b;
    });
    nlohmann::json buckets = nlohmann::json::array();
    for (const auto& name : stored) {
        ScoreListKey key{request.game, board->number, name, clazz};
        // The winner is the first entry of the bucket's list, and stays null if this class has no
        // entries there. Every stored bucket costs a Top and a Size call, so the work grows with
        // their number.
        auto top = ranks.Top(key, 1);
        nlohmann::json winner = nullptr;
        if (!top.empty()) winner = {{"playerId", top[0].playerId}, {"name", top[0].name}, {"score", top[0].score}};
        buckets.push_back({{"bucket", name}, {"size", ranks.Size(key)}, {"winner", winner}});
    }

    nlohmann::json standing = nullptr;
    // The standing is looked up by player, not taken from the entries, so a player ranked below
    // the limit still gets one. It stays null when no player is named or the list does not hold
    // them.
    if (player) {
        if (auto ranked = ranks.RankOf(list, *player)) standing = {{"rank", ranked->rank}, {"score", ranked->score}};
    }
    return {{"board", board->number},   {"bucket", bucket},   {"class", BoardClassJson(clazz)},
            {"size", ranks.Size(list)}, {"entries", entries}, {"buckets", buckets},
            {"player", standing}};
}

}  // namespace GameServer
