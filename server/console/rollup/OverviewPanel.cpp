/*
 * Builds the daily activity series and the return counts of new players for a range of days. Daily
 * counters are read for the whole history up to the end of the range, because weekly and monthly
 * actives exist only as changes to be summed; only days inside the range keep their other
 * counters. The cohort part reuses those counters for cohort sizes, so it must follow the first
 * loop.
 */
#include "server/console/rollup/OverviewPanel.h"

#include <map>

#include "server/console/rollup/PanelDays.h"
#include "server/storage/Storage.h"

namespace GameServer {
namespace {

struct OverviewDay {
    std::int64_t active = 0, newPlayers = 0, sessions = 0, levelRecords = 0, adRecords = 0;
};

// Null marks a day without active players, where the ratio has no meaning. The casts keep the
// fraction: 3 sessions by 2 players give 1.5, not 1.
nlohmann::json Ratio(std::int64_t part, std::int64_t whole) {
    if (whole == 0) return nullptr;
    return static_cast<double>(part) / static_cast<double>(whole);
}

}  // namespace

nlohmann::json OverviewPanel::Read(const PanelRequest& request) {
    SqlAccess& sql = request.storage;
    const auto range = PanelDays::FromQuery(request.query, request.now);
    const std::int64_t today = PanelDays::Today(request.now);

    // Weekly and monthly actives are running sums of the start and end marks
    // of every day before: one row per day of the game's history.
    auto rows = sql.Query(
        "SELECT day, active, new_players, sessions, level_records, ad_records, weekly_delta, monthly_delta "
        "FROM rollup_days WHERE game_id = ? AND day <= ? ORDER BY day",
        {request.game, range.to});
    std::map<std::int64_t, OverviewDay> byDay;
    std::map<std::int64_t, std::pair<std::int64_t, std::int64_t>> running;  // day -> (weekly, monthly)
    std::int64_t weekly = 0, monthly = 0;
    for (std::size_t i = 0; i < rows.rows.size(); ++i) {
        const std::int64_t day = rows.Int(i, 0);
        // The sums need the rows in day order and from the very first day, hence the ORDER BY and
        // the missing lower bound in the query. Starting at range.from would lose players who
        // became active earlier.
        weekly += rows.Int(i, 6);
        monthly += rows.Int(i, 7);
        running[day] = {weekly, monthly};
        if (day >= range.from)
            byDay[day] = {rows.Int(i, 1), rows.Int(i, 2), rows.Int(i, 3), rows.Int(i, 4), rows.Int(i, 5)};
    }

    nlohmann::json days = nlohmann::json::array();
    for (std::int64_t day = range.from; day <= range.to; ++day) {
        const OverviewDay counts = byDay.count(day) ? byDay[day] : OverviewDay{};
        // A day without a row changes nothing, so it takes the sums of the latest row before it.
        // With rows on days 10 and 14, day 12 shows the sums of day 10; a day before the first row
        // shows 0.
        auto sums = running.upper_bound(day);
        std::pair<std::int64_t, std::int64_t> actives{0, 0};
        if (sums != running.begin()) actives = std::prev(sums)->second;
        days.push_back({{"day", PanelDays::Format(day)},
                        {"active", counts.active},
                        {"newPlayers", counts.newPlayers},
                        {"sessions", counts.sessions},
                        {"sessionsPerPlayer", Ratio(counts.sessions, counts.active)},
                        {"weeklyActive", actives.first},
                        {"monthlyActive", actives.second},
                        {"records", {{"level", counts.levelRecords}, {"ad", counts.adRecords}}}});
    }

    auto cohortRows = sql.Query(
        "SELECT cohort_day, offset_days, players FROM rollup_cohorts WHERE game_id = ? AND cohort_day >= ? AND "
        "cohort_day <= ?",
        {request.game, range.from, range.to});
    // Keyed by the cohort's first day and the number of days since then.
    std::map<std::pair<std::int64_t, std::int64_t>, std::int64_t> returned;
    for (std::size_t i = 0; i < cohortRows.rows.size(); ++i)
        returned[{cohortRows.Int(i, 0), cohortRows.Int(i, 1)}] = cohortRows.Int(i, 2);
    nlohmann::json cohorts = nlohmann::json::array();
    for (std::int64_t day = range.from; day <= range.to; ++day) {
        nlohmann::json cohort = {{"day", PanelDays::Format(day)},
                                 {"players", byDay.count(day) ? byDay[day].newPlayers : 0}};
        // With today 100, the cohort of day 93 has its day1 count, as day 94 is over, but null for
        // day7, which falls on day 100 itself. A finished day without a row counts as 0.
        for (const auto& [offset, name] :
             {std::pair<std::int64_t, const char*>{1, "day1"}, {7, "day7"}, {30, "day30"}}) {
            // Only a day that is over has its final count.
            if (day + offset >= today) cohort[name] = nullptr;
            else cohort[name] = returned.count({day, offset}) ? returned[{day, offset}] : 0;
        }
        cohorts.push_back(std::move(cohort));
    }
    return {{"days", std::move(days)}, {"cohorts", std::move(cohorts)}};
}

}  // namespace GameServer
