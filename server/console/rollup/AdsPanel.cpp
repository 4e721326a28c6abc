/*
 * Sums advertising counters over a range of days and returns them per day and format, per format,
 * and as ratios. One pass over the rows of rollup_ads fills three maps: by day and format, by
 * format, and rewarded views by purpose. The JSON is then built from these maps, with the session
 * count from rollup_days as the divisor for interstitials. The format totals must be complete
 * before the daily rows are built, as their keys decide which formats each day lists.
 */
#include "server/console/rollup/AdsPanel.h"

#include <map>

#include "server/console/rollup/PanelDays.h"
#include "server/storage/Storage.h"

namespace GameServer {
namespace {

struct AdCounts {
    std::int64_t requests = 0, fills = 0, shows = 0, clicks = 0, rewards = 0;
    double revenue = 0;

    // A state outside these five adds to no counter, but its revenue still counts.
    void Add(const std::string& state, std::int64_t records, double earned) {
        if (state == "request") requests += records;
        else if (state == "loadsuccess") fills += records;
        else if (state == "show") shows += records;
        else if (state == "clickad") clicks += records;
        else if (state == "canreachreward") rewards += records;
        revenue += earned;
    }
};

// Null stands for a ratio that has no meaning because nothing was counted, as distinct from a true
// 0.
nlohmann::json Ratio(double part, double whole) {
    if (whole == 0) return nullptr;
    return part / whole;
}

}  // namespace

nlohmann::json AdsPanel::Read(const PanelRequest& request) {
    SqlAccess& sql = request.storage;
    const auto range = PanelDays::FromQuery(request.query, request.now);

    auto rows = sql.Query(
        "SELECT day, format, state, placement, records, revenue FROM rollup_ads WHERE game_id = ? AND records <> 0 AND "
        "day >= ? AND day <= ?",
        {request.game, range.from, range.to});
    std::map<std::pair<std::int64_t, std::string>, AdCounts> byDay;
    std::map<std::string, AdCounts> totals;
    // The four keys are set up front so that each appears in the answer even at 0, and so that the
    // loop below can tell known placements from others.
    std::map<std::string, std::int64_t> rewarded = {{"hint", 0}, {"skip", 0}, {"unlock", 0}, {"other", 0}};
    for (std::size_t i = 0; i < rows.rows.size(); ++i) {
        const std::int64_t day = rows.Int(i, 0);
        const std::string format = rows.Text(i, 1), state = rows.Text(i, 2), placement = rows.Text(i, 3);
        const std::int64_t records = rows.Int(i, 4);
        const double revenue = rows.Real(i, 5);
        byDay[{day, format}].Add(state, records, revenue);
        totals[format].Add(state, records, revenue);
        // A placement without a key of its own is counted as "other", which keeps the map at four
        // keys whatever the rows hold.
        if (format == "videorewarded" && state == "canreachreward")
            rewarded[rewarded.count(placement) && placement != "other" ? placement : "other"] += records;
    }

    nlohmann::json days = nlohmann::json::array();
    for (std::int64_t day = range.from; day <= range.to; ++day)
        for (const auto& [format, total] : totals) {
            // Each day gets a row for every format seen anywhere in the range, with zeros where it
            // had no records, so the series have no gaps. A format without records in the whole
            // range is absent.
            const AdCounts counts = byDay.count({day, format}) ? byDay[{day, format}] : AdCounts{};
            days.push_back({{"day", PanelDays::Format(day)},
                            {"format", format},
                            {"requests", counts.requests},
                            {"fills", counts.fills},
                            {"shows", counts.shows},
                            {"clicks", counts.clicks},
                            {"rewards", counts.rewards},
                            {"revenue", counts.revenue}});
        }
    nlohmann::json totalRows = nlohmann::json::array();
    for (const auto& [format, counts] : totals)
        totalRows.push_back(
            {{"format", format},
             {"requests", counts.requests},
             {"fills", counts.fills},
             {"fillRate", Ratio(static_cast<double>(counts.fills), static_cast<double>(counts.requests))},
             {"shows", counts.shows},
             {"clicks", counts.clicks},
             {"rewards", counts.rewards},
             {"revenue", counts.revenue}});

    // SUM over no rows is NULL; COALESCE makes it 0, and the ratio then becomes null.
    auto sessions = sql.Query(
        "SELECT COALESCE(SUM(sessions), 0) FROM rollup_days WHERE game_id = ? AND day >= ? AND "
        "day <= ?",
        {request.game, range.from, range.to});
    const std::int64_t interShows = totals.count("inter") ? totals["inter"].shows : 0;
    // "other" is part of the whole although no share is given for it, so the shares may add up to
    // less than 1: hint 6, skip 3 and other 1 give 0.6, 0.3 and 0 for unlock.
    const std::int64_t paid = rewarded["hint"] + rewarded["skip"] + rewarded["unlock"] + rewarded["other"];
    nlohmann::json share;
    for (const char* purpose : {"hint", "skip", "unlock"})
        share[purpose] = Ratio(static_cast<double>(rewarded[purpose]), static_cast<double>(paid));
    return {
        {"days", std::move(days)},
        {"totals", std::move(totalRows)},
        {"interstitialsPerSession", Ratio(static_cast<double>(interShows), static_cast<double>(sessions.Int(0, 0)))},
        {"rewarded", rewarded},
        {"rewardedShare", std::move(share)}};
}

}  // namespace GameServer
