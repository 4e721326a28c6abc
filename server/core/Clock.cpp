/*
 * Supplies the server's time and turns a time into leaderboard period and month buckets. Clock
 * adds a fixed offset to the system clock, and the Periods functions are pure arithmetic on the
 * seconds passed in. Divisions round down rather than toward zero, so times before 1970 or before
 * an anchor still land in the right second or period.
 */
#include "server/core/Clock.h"

#include <chrono>
#include <string>

namespace GameServer {

Clock::Clock(std::optional<std::int64_t> fixedStartSeconds) {
    if (fixedStartSeconds) offsetMicros = *fixedStartSeconds * 1000000 - RawMicros();
}

std::int64_t Clock::RawMicros() const {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t Clock::NowSeconds() const {
    std::int64_t micros = RawMicros() + offsetMicros;
    // Rounds down for negatives too: -1 microsecond gives second -1, not 0.
    return micros >= 0 ? micros / 1000000 : -((-micros + 999999) / 1000000);
}

std::int64_t Clock::NowMicros() {
    std::int64_t now = RawMicros() + offsetMicros;
    std::int64_t last = lastMicros.load();
    while (true) {
        // When the clock stalls or steps back, the last value plus one is used: now 100 after last
        // 100 gives 101. A failed exchange reloads `last`, so the next try builds on the other
        // thread's value.
        std::int64_t next = now > last ? now : last + 1;
        if (lastMicros.compare_exchange_weak(last, next)) return next;
    }
}

namespace Periods {

std::int64_t PeriodStart(std::int64_t now, std::int64_t anchor, std::int64_t length) {
    if (length <= 0) length = 7 * 24 * 3600;
    std::int64_t delta = now - anchor;
    // With anchor 10, length 7 and now 5, delta is -5 and the index -1, so the period starts at 3.
    std::int64_t index = delta >= 0 ? delta / length : -((-delta + length - 1) / length);
    return anchor + index * length;
}

std::string PeriodBucket(std::int64_t now, std::int64_t anchor, std::int64_t length) {
    return "p:" + std::to_string(PeriodStart(now, anchor, length));
}

namespace {
std::chrono::year_month_day DayOf(std::int64_t now) {
    using namespace std::chrono;
    return year_month_day{floor<days>(sys_seconds{seconds{now}})};
}
}  // namespace

std::string MonthBucket(std::int64_t now) {
    auto ymd = DayOf(now);
    int year = static_cast<int>(ymd.year());
    unsigned month = static_cast<unsigned>(ymd.month());
    std::string text = "m:" + std::to_string(year) + "-";
    if (month < 10) text += "0";
    return text + std::to_string(month);
}

std::int64_t NextMonthStart(std::int64_t now) {
    using namespace std::chrono;
    auto ymd = DayOf(now);
    // Adding to a year_month carries into the year, so December leads to January.
    year_month next = year_month{ymd.year(), ymd.month()} + months{1};
    sys_days start{next / day{1}};
    return duration_cast<seconds>(start.time_since_epoch()).count();
}

}  // namespace Periods
}  // namespace GameServer
