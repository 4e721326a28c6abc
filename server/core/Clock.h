#pragma once
#include <atomic>
#include <cstdint>
#include <optional>

namespace GameServer {

/// Wall clock of the server. NowMicros is strictly increasing across calls,
/// so two scores reached "at once" still have a first. A fixed start (tests)
/// makes the clock run from that instant at real speed.
class Clock {
public:
    explicit Clock(std::optional<std::int64_t> fixedStartSeconds = {});
    std::int64_t NowSeconds() const;
    std::int64_t NowMicros();

private:
    std::int64_t offsetMicros = 0;
    std::atomic<std::int64_t> lastMicros{0};
    std::int64_t RawMicros() const;
};

/// The buckets a leaderboard write goes to and the edges of the period scopes.
namespace Periods {
/// Start (seconds since 1970 UTC) of the period of `length` seconds, counted
/// from `anchor`, that holds `now`.
std::int64_t PeriodStart(std::int64_t now, std::int64_t anchor, std::int64_t length);
/// "p:<start>" for the "periodically" scope.
std::string PeriodBucket(std::int64_t now, std::int64_t anchor, std::int64_t length);
/// "m:YYYY-MM" (UTC) for the "monthly" scope.
std::string MonthBucket(std::int64_t now);
/// Start of the next calendar month (UTC) after `now`.
std::int64_t NextMonthStart(std::int64_t now);
}  // namespace Periods

}  // namespace GameServer
