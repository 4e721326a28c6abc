/*
 * Moves date-times between wall-clock ticks, UTC instants and the 64-bit stored number with its
 * text form. The zone shift comes from two offset helpers, one starting from a UTC instant and the
 * other from a wall-clock time. The offset is looked up at the moment of the call, so one Local
 * value can name a different instant once the process zone changes. Stored Local values avoid this
 * by holding UTC ticks, with the offset added back on reading.
 */
#include "services/prefs/DateTime.h"

#include "engine/data/NumberText.h"

#include <charconv>
#include <cstdio>
#include <ctime>

namespace ZendrikSDK {
namespace {

constexpr std::uint64_t KIND_MASK = 0xC000'0000'0000'0000ULL;
constexpr std::uint64_t TICKS_MASK = 0x3FFF'FFFF'FFFF'FFFFULL;
constexpr std::uint64_t KIND_UTC = 0x4000'0000'0000'0000ULL;
constexpr std::uint64_t KIND_LOCAL = 0x8000'0000'0000'0000ULL;
// 2^62: a local value whose UTC ticks fall below zero (the minimum date in a
// zone east of UTC) is stored wrapped around this ceiling.
constexpr std::int64_t TICKS_CEILING = 0x4000'0000'0000'0000LL;
// Days from 0001-01-01 to 1970-01-01.
constexpr std::int64_t DAYS_TO_UNIX_EPOCH = 719'162;

// C++ division rounds toward zero, which would put times just before 1970 in the wrong second.
// With a = -1 and b = 10'000'000, q starts at 0, the remainder is -1 and the signs differ, so the
// result is -1.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

std::int64_t Clamp(std::int64_t ticks) {
    return ticks < 0 ? 0 : (ticks > DateTime::MAX_TICKS ? DateTime::MAX_TICKS : ticks);
}

// Offset of the current zone from UTC, in ticks, at the given UTC instant.
std::int64_t OffsetAtUtc(std::int64_t utcTicks) {
    const std::int64_t seconds = FloorDiv(utcTicks - DateTime::UNIX_EPOCH_TICKS, DateTime::TICKS_PER_SECOND);
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    // With no local time to read an offset from, the zone is treated as UTC.
    if (!localtime_r(&t, &local)) return 0;
    return static_cast<std::int64_t>(local.tm_gmtoff) * DateTime::TICKS_PER_SECOND;
}

// Offset that applies to a wall-clock time of the current zone. Two passes
// settle the offset near a daylight-saving change; for a wall time that the
// change skips, the offset after the change is used.
std::int64_t OffsetAtLocal(std::int64_t localTicks) {
    // The first pass reads the wall time as if it were UTC, which can land on the wrong side of a
    // change. Say a zone goes from +1 to +2 at 01:00 UTC and the wall time is 01:30: first is +2,
    // second looks at 23:30 the day before and gives +1, third looks at 00:30 and confirms +1.
    const std::int64_t first = OffsetAtUtc(localTicks);
    const std::int64_t second = OffsetAtUtc(localTicks - first);
    if (second == first) return first;
    const std::int64_t third = OffsetAtUtc(localTicks - second);
    return third == second ? second : first;
}

}  // namespace

DateTime DateTime::Now() { return FromSystemClock(std::chrono::system_clock::now(), DateTimeKind::Local); }

DateTime DateTime::UtcNow() { return FromSystemClock(std::chrono::system_clock::now(), DateTimeKind::Utc); }

DateTime DateTime::FromInstant(TimePoint instant, DateTimeKind kind) {
    const std::int64_t utcTicks = instant.time_since_epoch().count() + UNIX_EPOCH_TICKS;
    if (kind == DateTimeKind::Utc) return DateTime(utcTicks, DateTimeKind::Utc);
    return DateTime(utcTicks + OffsetAtUtc(utcTicks), kind);
}

DateTime::TimePoint DateTime::ToSystemClock() const {
    const std::int64_t utcTicks = kind == DateTimeKind::Utc ? ticks : ticks - OffsetAtLocal(ticks);
    return TimePoint(Duration(utcTicks - UNIX_EPOCH_TICKS));
}

DateTime DateTime::ToUniversalTime() const {
    if (kind == DateTimeKind::Utc) return *this;
    return DateTime(ticks - OffsetAtLocal(ticks), DateTimeKind::Utc);
}

DateTime DateTime::ToLocalTime() const {
    if (kind == DateTimeKind::Local) return *this;
    // Unspecified already holds local wall-clock ticks.
    if (kind == DateTimeKind::Unspecified) return DateTime(ticks, DateTimeKind::Local);
    return DateTime(ticks + OffsetAtUtc(ticks), DateTimeKind::Local);
}

DateTime::Duration DateTime::Between(const DateTime& from, const DateTime& to) {
    return to.ToSystemClock() - from.ToSystemClock();
}

std::int64_t DateTime::ToBinary() const {
    std::uint64_t data = 0;
    switch (kind) {
        case DateTimeKind::Unspecified: data = static_cast<std::uint64_t>(ticks); break;
        case DateTimeKind::Utc: data = static_cast<std::uint64_t>(ticks) | KIND_UTC; break;
        case DateTimeKind::Local: {
            // At an offset of +2 hours, 01:00 on the first day is 36'000'000'000 ticks, so its UTC
            // value is -36'000'000'000. Left negative, its sign bits would overwrite the kind;
            // adding 2^62 keeps it in the low 62 bits, and FromBinary subtracts it again.
            std::int64_t utcTicks = ticks - OffsetAtLocal(ticks);
            if (utcTicks < 0) utcTicks += TICKS_CEILING;
            data = static_cast<std::uint64_t>(utcTicks) | KIND_LOCAL;
            break;
        }
    }
    return static_cast<std::int64_t>(data);
}

std::optional<DateTime> DateTime::FromBinary(std::int64_t data) {
    const auto bits = static_cast<std::uint64_t>(data);
    std::int64_t raw = static_cast<std::int64_t>(bits & TICKS_MASK);
    if ((bits & KIND_LOCAL) != 0) {
        // Both 10 and 11 mean local (11 marks an ambiguous daylight-saving hour).
        if (raw > TICKS_CEILING - TICKS_PER_DAY) raw -= TICKS_CEILING;
        // UTC ticks of a Local value may lie a little outside the normal range, because the offset
        // added next can bring them back in.
        if (raw < -TICKS_PER_DAY || raw > MAX_TICKS + TICKS_PER_DAY) return std::nullopt;
        const std::int64_t local = raw + OffsetAtUtc(raw);
        // A zone offset can push the extremes just past the range; keep them inside.
        return DateTime(Clamp(local), DateTimeKind::Local);
    }
    if (raw > MAX_TICKS) return std::nullopt;
    const DateTimeKind kind = (bits & KIND_MASK) == KIND_UTC ? DateTimeKind::Utc : DateTimeKind::Unspecified;
    return DateTime(raw, kind);
}

std::string DateTime::ToStoredText() const { return std::to_string(ToBinary()); }

std::optional<DateTime> DateTime::ParseStoredText(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    std::int64_t data = 0;
    const char* end = text.data() + text.size();
    // Local values have the top bit set, so their stored number is negative and the text begins
    // with a minus sign.
    const auto [ptr, ec] = Engine::NumberText::Parse(text.data(), end, data);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return FromBinary(data);
}

std::string DateTime::ToString() const {
    using namespace std::chrono;
    // The ticks are printed as they stand, with no zone conversion. Tick 0 is day 0, which becomes
    // day -719'162 counted from 1970, that is 0001-01-01.
    const std::int64_t dayNumber = ticks / TICKS_PER_DAY;
    const std::int64_t secondOfDay = (ticks % TICKS_PER_DAY) / TICKS_PER_SECOND;
    const year_month_day date{sys_days{days{dayNumber - DAYS_TO_UNIX_EPOCH}}};
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(secondOfDay / 3600), static_cast<int>(secondOfDay / 60 % 60),
                  static_cast<int>(secondOfDay % 60));
    return buffer;
}

}  // namespace ZendrikSDK
