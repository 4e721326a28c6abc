/*
 * Converts between calendar days and day numbers counted from 1970-01-01 in UTC, and reads day
 * ranges and whole numbers from query parameters. An absent or empty parameter takes its default,
 * while a malformed or out-of-range one throws a PanelError with status 400.
 */
#include "server/console/rollup/PanelDays.h"

#include <charconv>
#include <chrono>
#include <cstdio>

#include "server/console/PanelRoute.h"

namespace GameServer {

// Rounds down for times before 1970 too, where plain division would round towards zero: -1 gives
// day -1, not 0.
std::int64_t PanelDays::Today(std::int64_t nowSeconds) {
    return nowSeconds >= 0 ? nowSeconds / 86400 : -((-nowSeconds + 86399) / 86400);
}

std::string PanelDays::Format(std::int64_t day) {
    const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{day}}};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

std::int64_t PanelDays::Parse(const std::string& text, const char* member) {
    const auto bad = [&] { return PanelError(400, std::string("\"") + member + "\" must be a day YYYY-MM-DD"); };
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') throw bad();
    int year = 0;
    unsigned month = 0, day = 0;
    const char* begin = text.data();
    // Each part must use up all its characters, so "2024-1x-05" is refused.
    if (std::from_chars(begin, begin + 4, year).ptr != begin + 4 ||
        std::from_chars(begin + 5, begin + 7, month).ptr != begin + 7 ||
        std::from_chars(begin + 8, begin + 10, day).ptr != begin + 10)
        throw bad();
    const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
    // Refuses days the calendar lacks, such as 2023-02-29, before they are turned into a number.
    if (!date.ok()) throw bad();
    return std::chrono::sys_days{date}.time_since_epoch().count();
}

PanelDays::Range PanelDays::FromQuery(const std::map<std::string, std::string>& query, std::int64_t nowSeconds) {
    Range range;
    auto to = query.find("to");
    range.to = to != query.end() && !to->second.empty() ? Parse(to->second, "to") : Today(nowSeconds);
    auto from = query.find("from");
    // Both ends belong to the range, so going back 29 days gives 30 days by default.
    range.from = from != query.end() && !from->second.empty() ? Parse(from->second, "from") : range.to - 29;
    if (range.from > range.to) throw PanelError(400, "\"from\" is after \"to\"");
    if (range.to - range.from + 1 > MAX_RANGE_DAYS)
        throw PanelError(400, "at most " + std::to_string(MAX_RANGE_DAYS) + " days at once");
    return range;
}

std::int64_t PanelDays::Number(const std::map<std::string, std::string>& query, const char* member,
                               std::int64_t fallback, std::int64_t low, std::int64_t high) {
    auto it = query.find(member);
    if (it == query.end() || it->second.empty()) return fallback;
    std::int64_t value = 0;
    const char* end = it->second.data() + it->second.size();
    auto parsed = std::from_chars(it->second.data(), end, value);
    // The end check refuses trailing characters such as "7x"; the error check catches numbers too
    // large for 64 bits, whose digits are all consumed without value being set.
    if (parsed.ptr != end || parsed.ec != std::errc() || value < low || value > high)
        throw PanelError(400, std::string("\"") + member + "\" must be a whole number from " + std::to_string(low) +
                                  " to " + std::to_string(high));
    return value;
}

}  // namespace GameServer
