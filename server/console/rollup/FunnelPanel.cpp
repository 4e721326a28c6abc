/*
 * Builds the level funnel of one chapter: how many players started, won and stopped at each level,
 * and the median time to win. Stops and win times are first loaded into maps keyed by level, then
 * joined in memory to the rows of rollup_levels. Those rows decide which levels can appear, so a
 * level found only in the maps is not listed. The answer also names the game's chapters, whichever
 * one was asked for.
 */
#include "server/console/rollup/FunnelPanel.h"

#include <map>
#include <vector>

#include "server/console/rollup/PanelDays.h"
#include "server/storage/RollupSchema.h"
#include "server/storage/Storage.h"

namespace GameServer {
namespace {

// The median of a histogram of (seconds, players), ordered by seconds: the
// middle value, or the mean of the two middle ones.
nlohmann::json Median(const std::vector<std::pair<std::int64_t, std::int64_t>>& histogram) {
    // For (10 s, 2 players), (20 s, 1), (40 s, 1) the total is 4, so ranks 1 and 2 are read: 10
    // and 20, with a median of 15.
    std::int64_t total = 0;
    for (const auto& [seconds, players] : histogram) total += players;
    if (total == 0) return nullptr;
    // Walks the histogram, taking each bucket's players off the rank until the rank falls inside a
    // bucket. This needs buckets sorted by seconds; the callers below pass ranks under the total,
    // so the last line is only a fallback.
    const auto valueAt = [&](std::int64_t rank) {  // rank counted from 0
        for (const auto& [seconds, players] : histogram) {
            if (rank < players) return seconds;
            rank -= players;
        }
        return histogram.back().first;
    };
    if (total % 2 == 1) return valueAt(total / 2);
    return (static_cast<double>(valueAt(total / 2 - 1)) + static_cast<double>(valueAt(total / 2))) / 2.0;
}

}  // namespace

nlohmann::json FunnelPanel::Read(const PanelRequest& request) {
    SqlAccess& sql = request.storage;
    auto chapterIt = request.query.find("chapter");
    const std::string chapter = chapterIt != request.query.end() && !chapterIt->second.empty()
                                    ? chapterIt->second
                                    : std::string(RollupSchema::MAIN_LINE_FOLDER);
    const std::int64_t stopDays = PanelDays::Number(request.query, "stopDays", 7, 0, 3650);
    // The last day on which a player may have been active and still count as stopped. With today
    // 100 and stopDays 7, it is day 93; with 0, activity today does not rule a player out.
    const std::int64_t quietSince = PanelDays::Today(request.now) - stopDays;

    nlohmann::json chapters = nlohmann::json::array();
    auto chapterRows =
        sql.Query("SELECT DISTINCT chapter FROM rollup_levels WHERE game_id = ? ORDER BY chapter", {request.game});
    for (std::size_t i = 0; i < chapterRows.rows.size(); ++i) chapters.push_back(chapterRows.Text(i, 0));

    // Level to the number of quiet players whose latest start was that level of this chapter.
    std::map<std::int64_t, std::int64_t> stopped;
    auto stopRows = sql.Query(
        "SELECT last_start_level, count(*) FROM rollup_players WHERE game_id = ? AND last_start_chapter = ? AND "
        "last_day <= ? GROUP BY last_start_level",
        {request.game, chapter, quietSince});
    for (std::size_t i = 0; i < stopRows.rows.size(); ++i) stopped[stopRows.Int(i, 0)] = stopRows.Int(i, 1);

    std::map<std::int64_t, std::vector<std::pair<std::int64_t, std::int64_t>>> winTimes;
    auto timeRows = sql.Query(
        "SELECT level, seconds, players FROM rollup_win_times WHERE game_id = ? AND chapter = ? AND players > 0 "
        "ORDER BY level, seconds",
        {request.game, chapter});
    // The query sorts by seconds within a level, so each vector is already in the order Median
    // needs.
    for (std::size_t i = 0; i < timeRows.rows.size(); ++i)
        winTimes[timeRows.Int(i, 0)].emplace_back(timeRows.Int(i, 1), timeRows.Int(i, 2));

    nlohmann::json levels = nlohmann::json::array();
    auto rows = sql.Query(
        "SELECT level, started, won, passed_first_time, replayed, hints, skips FROM rollup_levels "
        "WHERE game_id = ? AND chapter = ? ORDER BY level",
        {request.game, chapter});
    for (std::size_t i = 0; i < rows.rows.size(); ++i) {
        const std::int64_t level = rows.Int(i, 0);
        bool empty = stopped.count(level) == 0;
        // A level is dropped only if all six counters are 0 and nobody stopped there; a single
        // stopped player keeps it in the list.
        for (std::size_t column = 1; column <= 6; ++column) empty = empty && rows.Int(i, column) == 0;
        if (empty) continue;  // every record of it was deleted
        // A level without win times gets an empty histogram from the map, and so a null median.
        levels.push_back({{"level", level},
                          {"started", rows.Int(i, 1)},
                          {"won", rows.Int(i, 2)},
                          {"passedFirstTime", rows.Int(i, 3)},
                          {"replayed", rows.Int(i, 4)},
                          {"hints", rows.Int(i, 5)},
                          {"skips", rows.Int(i, 6)},
                          {"stopped", stopped.count(level) ? stopped[level] : 0},
                          {"medianSecondsToWin", Median(winTimes[level])}});
    }
    return {{"chapter", chapter}, {"chapters", std::move(chapters)}, {"levels", std::move(levels)}};
}

}  // namespace GameServer
