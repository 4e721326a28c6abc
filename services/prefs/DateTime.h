#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <ratio>
#include <string>
#include <string_view>

namespace ZendrikSDK {

/// How a DateTime's ticks are to be read.
enum class DateTimeKind { Unspecified = 0, Utc = 1, Local = 2 };

/// A calendar date and time as stored by the SDK: 100-nanosecond ticks since
/// 0001-01-01 00:00 plus a kind. For a Local value the ticks are the wall-clock
/// time of the device's current zone (the one tzset() last read).
///
/// The stored text form is the decimal text of ToBinary(): the ticks in the
/// low 62 bits and the kind in the top two (00 unspecified, 01 UTC, 10 local).
/// A Local value is stored as its UTC ticks and turned back into wall-clock
/// time of the zone current when it is read, so the instant survives a change
/// of zone. Unspecified values convert to and from instants as local times.
class DateTime {
public:
    /// One tick, 100 ns; the unit of every duration here.
    using Duration = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    /// An instant on the system clock in ticks; covers years 1 to 9999, which
    /// the nanosecond system_clock::time_point does not.
    using TimePoint = std::chrono::time_point<std::chrono::system_clock, Duration>;

    static constexpr std::int64_t TICKS_PER_SECOND = 10'000'000;
    static constexpr std::int64_t TICKS_PER_DAY = 86'400 * TICKS_PER_SECOND;
    /// 9999-12-31 23:59:59.9999999.
    static constexpr std::int64_t MAX_TICKS = 3'155'378'975'999'999'999;
    /// Ticks of 1970-01-01 00:00 UTC, the system clock's epoch.
    static constexpr std::int64_t UNIX_EPOCH_TICKS = 621'355'968'000'000'000;

    /// 0001-01-01 00:00, unspecified kind.
    constexpr DateTime() = default;
    /// Ticks outside 0..MAX_TICKS are clamped into that range.
    constexpr DateTime(std::int64_t tickCount, DateTimeKind dateKind)
        : ticks(tickCount < 0 ? 0 : (tickCount > MAX_TICKS ? MAX_TICKS : tickCount)), kind(dateKind) {}

    static constexpr DateTime MinValue() { return DateTime(); }
    /// The current time as a local time.
    static DateTime Now();
    static DateTime UtcNow();
    /// The given instant as a UTC or local time (an Unspecified request gives
    /// the local wall-clock ticks with the Unspecified kind).
    /// Any system-clock precision; finer than a tick is floored.
    template <class D>
    static DateTime FromSystemClock(std::chrono::time_point<std::chrono::system_clock, D> instant,
                                    DateTimeKind kind = DateTimeKind::Local) {
        return FromInstant(std::chrono::floor<Duration>(instant), kind);
    }

    std::int64_t Ticks() const { return ticks; }
    DateTimeKind Kind() const { return kind; }

    /// The instant this value names.
    TimePoint ToSystemClock() const;
    DateTime ToUniversalTime() const;
    DateTime ToLocalTime() const;

    /// Elapsed time from `from` to `to`, measured between the instants (so a
    /// change of zone or daylight saving between the two does not count).
    static Duration Between(const DateTime& from, const DateTime& to);

    /// The signed 64-bit stored form (kind in the top two bits).
    std::int64_t ToBinary() const;
    /// Reads the stored form; nullopt when the ticks are out of range.
    static std::optional<DateTime> FromBinary(std::int64_t data);

    /// Decimal text of ToBinary().
    std::string ToStoredText() const;
    /// Parses the stored text; nullopt when it is not a 64-bit decimal
    /// integer or names no valid date-time.
    static std::optional<DateTime> ParseStoredText(std::string_view text);

    /// "YYYY-MM-DD hh:mm:ss" of the wall-clock ticks (for developer logs).
    std::string ToString() const;

    friend bool operator==(const DateTime&, const DateTime&) = default;

private:
    static DateTime FromInstant(TimePoint instant, DateTimeKind kind);

    std::int64_t ticks = 0;
    DateTimeKind kind = DateTimeKind::Unspecified;
};

}  // namespace ZendrikSDK
