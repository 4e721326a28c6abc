/*
 * Turns raw values such as timestamps, durations, numbers, colours and byte strings into display
 * text or another representation, and answers two environment questions: whether a point is on
 * screen and whether Google Play services is there. Localised text goes through ResolveLocale to
 * ICU formatters that are cached per thread; durations go through SplitDuration, FormatComposite
 * and Signed. The culture override and the Play services answer are process-wide, each behind its
 * own mutex. Bad input to the shared converters is logged and replaced by a fallback value. On
 * Android, SetPlayServicesQuery has to come before IsPlayServicesAvailable can report true.
 */
#include "levels/utilities/Extension.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <mutex>

#include <openssl/evp.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/timezone.h>

#include "engine/app/Application.h"
#include "engine/camera/Camera.h"
#include "engine/core/Transform.h"
#include "engine/log/Debug.h"
#include "levels/utilities/Algorithm.h"

// Cached answer of the Play services query: -1 means not answered yet, 0 means available, another
// code means unavailable. After start-up it is read and written under playServicesMutex.
std::int32_t Extension::_playServiceState = -1;

namespace {

using std::chrono::days;
using std::chrono::floor;
using std::chrono::milliseconds;

// The calendar range a date-time can hold: 0001-01-01 to 9999-12-31 23:59:59.999.
constexpr std::int64_t MIN_DATE_MS = -62135596800000LL;
// Both date limits are below 2^53 in magnitude, so a double holds them exactly and the comparisons
// in ClampedDateTime are not blurred by conversion.
constexpr std::int64_t MAX_DATE_MS = 253402300799999LL;
// The longest duration a millisecond count of the duration type can hold.
constexpr std::int64_t MAX_DURATION_MS = 922337203685477LL;

constexpr std::int64_t MS_PER_SECOND = 1000;
constexpr std::int64_t MS_PER_MINUTE = 60 * MS_PER_SECOND;
constexpr std::int64_t MS_PER_HOUR = 60 * MS_PER_MINUTE;
constexpr std::int64_t MS_PER_DAY = 24 * MS_PER_HOUR;

// ---- Culture ----

std::mutex cultureMutex;
// Guarded by cultureMutex. Empty means no override, and the device locale applies.
std::string cultureOverride;

// Picks the locale in order of precedence: the id passed in, then the override from SetCulture,
// then the device default. It runs again on each formatting call, so a changed override takes
// effect at once.
icu::Locale ResolveLocale(std::string_view localeId) {
    std::string id(localeId);
    if (id.empty()) {
        // The lock covers only the copy of the override; ICU calls and logging happen after it is
        // released.
        std::lock_guard lock(cultureMutex);
        id = cultureOverride;
    }
    if (id.empty()) return icu::Locale::getDefault();
    icu::Locale locale = icu::Locale::createFromName(id.c_str());
    // A name ICU cannot turn into a locale yields a bogus object, which is replaced here so that
    // callers receive a usable locale.
    if (locale.isBogus()) {
        Engine::Debug::LogWarning("Extension: unknown locale '" + id + "', using the device locale");
        return icu::Locale::getDefault();
    }
    return locale;
}

std::string ToUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// ---- Numbers ----

// Formatters are immutable but cheap to keep per thread, keyed by locale.
struct NumberFormatters {
    std::string localeName;
    std::optional<icu::number::LocalizedNumberFormatter> grouped;
    std::optional<icu::number::LocalizedNumberFormatter> plain;
};

// Returns this thread's single cache slot, rebuilt when the locale name differs from the last one.
// The reference stays valid, but a later call on the same thread with another locale replaces its
// contents, so use it before asking again. Alternating between two locales rebuilds both
// formatters each time.
const NumberFormatters& FormattersFor(const icu::Locale& locale) {
    thread_local NumberFormatters cache;
    if (!cache.grouped || cache.localeName != locale.getName()) {
        // Whole numbers with halves away from zero; no "-0" for small negatives.
        auto base = icu::number::NumberFormatter::with()
                        .precision(icu::number::Precision::integer())
                        .roundingMode(UNUM_ROUND_HALFUP)
                        .sign(UNUM_SIGN_NEGATIVE);
        cache.localeName = locale.getName();
        // ON_ALIGNED groups four-digit numbers too, even in locales such as Polish that leave them
        // ungrouped by default. The plain formatter serves the "K" form, where 1234567000 becomes
        // 1234567K.
        cache.grouped = base.grouping(UNUM_GROUPING_ON_ALIGNED).locale(locale);
        cache.plain = base.grouping(UNUM_GROUPING_OFF).locale(locale);
    }
    return cache;
}

// Last resort when ICU fails: whole digits without grouping. With no decimals printed, the C
// locale's decimal point cannot show up.
std::string FallbackNumber(double num) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.0f", num);
    return buffer;
}

std::string FormatDouble(double num, const icu::Locale& locale, bool grouped) {
    const NumberFormatters& f = FormattersFor(locale);
    UErrorCode status = U_ZERO_ERROR;
    const auto& formatter = grouped ? *f.grouped : *f.plain;
    // Both ICU calls share one status, and ICU functions do nothing once it holds a failure, so
    // the single check below covers formatting and conversion.
    icu::UnicodeString text = formatter.formatDouble(num, status).toString(status);
    if (U_FAILURE(status)) {
        Engine::Debug::LogWarning(std::string("Extension: number formatting failed: ") + u_errorName(status));
        return FallbackNumber(num);
    }
    return ToUtf8(text);
}

// Kept apart from FormatDouble so that integers reach ICU without passing through a double, which
// is exact only up to 2^53.
std::string FormatInt(std::int64_t num, const icu::Locale& locale, bool grouped) {
    const NumberFormatters& f = FormattersFor(locale);
    UErrorCode status = U_ZERO_ERROR;
    const auto& formatter = grouped ? *f.grouped : *f.plain;
    icu::UnicodeString text = formatter.formatInt(num, status).toString(status);
    if (U_FAILURE(status)) {
        Engine::Debug::LogWarning(std::string("Extension: number formatting failed: ") + u_errorName(status));
        return std::to_string(num);
    }
    return ToUtf8(text);
}

// ---- Time ----

Extension::DateTime ClampedDateTime(double ms, std::string_view what) {
    // NaN has to be caught first: it compares false against both limits and would reach the
    // integer cast, which is undefined for it.
    if (std::isnan(ms)) {
        Engine::Debug::LogWarning(std::string("Extension: ") + std::string(what) + " is not a number; using the epoch");
        return Extension::DateTime{};
    }
    const double rounded = std::round(ms);
    // The range test is done on the double, before the cast, so huge values and infinities are
    // clamped while still representable. The sign then tells which limit was crossed.
    if (rounded < static_cast<double>(MIN_DATE_MS) || rounded > static_cast<double>(MAX_DATE_MS)) {
        Engine::Debug::LogWarning(std::string("Extension: ") + std::string(what) +
                                  " lies outside years 1 to 9999; clamped");
        return Extension::DateTime{milliseconds(rounded < 0 ? MIN_DATE_MS : MAX_DATE_MS)};
    }
    return Extension::DateTime{milliseconds(static_cast<std::int64_t>(rounded))};
}

// ---- Durations ----

struct DurationParts {
    // Kept separately because the other fields hold magnitudes; Signed puts the minus back in
    // front of the finished text.
    bool negative = false;
    std::int64_t totalMs = 0;  // magnitude
    // Days are not wrapped, while hours stay within 0 to 23 and minutes and seconds within 0 to
    // 59. Code that needs hours beyond a day derives them from totalMs.
    std::int64_t days = 0;
    std::int64_t hours = 0;
    std::int64_t minutes = 0;
    std::int64_t seconds = 0;
};

// Splits seconds into clock parts by integer arithmetic on whole milliseconds. For 90061.5 the
// count is 90061500 ms, giving 1 day, 1 hour, 1 minute and 1 second; the remaining 500 ms are
// dropped.
DurationParts SplitDuration(double totalSeconds) {
    double ms = totalSeconds * 1000.0;
    if (std::isnan(ms)) {
        Engine::Debug::LogWarning("Extension: duration is not a number; shown as zero");
        ms = 0.0;
    }
    // Rounding to milliseconds before splitting lets carries reach every part: 59.9996 s becomes
    // 60000 ms, so 1 minute 0 seconds rather than 59 seconds. It also turns -0.0004 s into zero,
    // which then carries no sign.
    ms = std::round(ms);
    // Catches infinities as well. The limit keeps the cast below defined and the negation of count
    // free of overflow.
    if (std::abs(ms) > static_cast<double>(MAX_DURATION_MS)) {
        Engine::Debug::LogWarning("Extension: duration too long to show; clamped");
        ms = ms < 0 ? -static_cast<double>(MAX_DURATION_MS) : static_cast<double>(MAX_DURATION_MS);
    }
    const auto count = static_cast<std::int64_t>(ms);
    DurationParts parts;
    parts.negative = count < 0;
    parts.totalMs = count < 0 ? -count : count;
    parts.days = parts.totalMs / MS_PER_DAY;
    parts.hours = parts.totalMs / MS_PER_HOUR % 24;
    parts.minutes = parts.totalMs / MS_PER_MINUTE % 60;
    parts.seconds = parts.totalMs / MS_PER_SECOND % 60;
    return parts;
}

// Fills "{index:D}" / "{index:Dwidth}" holes with zero-padded integers, the
// way the TIME_FORMAT_* patterns are written.
std::string FormatComposite(std::string_view pattern, std::initializer_list<std::int64_t> args) {
    std::string out;
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        // An opening brace with no closing brace after it is treated as ordinary text, so a broken
        // pattern still comes out in full and the loop always advances.
        const std::size_t close = c == '{' ? pattern.find('}', i) : std::string_view::npos;
        if (close == std::string_view::npos) {
            out += c;
            ++i;
            continue;
        }
        const std::string_view hole = pattern.substr(i + 1, close - i - 1);
        std::size_t index = 0;
        std::size_t width = 0;
        std::size_t p = 0;
        while (p < hole.size() && hole[p] >= '0' && hole[p] <= '9') index = index * 10 + (hole[p++] - '0');
        if (p < hole.size() && hole[p] == ':') {
            ++p;
            if (p < hole.size() && (hole[p] == 'D' || hole[p] == 'd')) ++p;
            while (p < hole.size() && hole[p] >= '0' && hole[p] <= '9') width = width * 10 + (hole[p++] - '0');
        }
        if (index < args.size()) {
            const std::int64_t value = *(args.begin() + index);
            std::string digits = std::to_string(value < 0 ? -value : value);
            if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
            if (value < 0) out += '-';
            out += digits;
        }
        i = close + 1;
    }
    return out;
}

// Added after the whole text is built, so a negative duration shows one leading minus and not one
// per part.
std::string Signed(const DurationParts& parts, std::string text) { return parts.negative ? "-" + text : text; }

std::string FullTime(const DurationParts& d) {
    return FormatComposite(Extension::TIME_FORMAT_HH_MM_SS, {d.hours, d.minutes, d.seconds});
}

std::string FullTimeWithDaySecond(const DurationParts& d) {
    return FormatComposite(Extension::TIME_FORMAT_DD_HH_MM_SS_SHORT, {d.days, d.hours, d.minutes, d.seconds});
}

// ---- Dates ----

struct DateFormatters {
    std::string localeName;
    std::unique_ptr<icu::DateFormat> date;
    std::unique_ptr<icu::DateFormat> time;
};

// DateFormat is not thread-safe: one set per thread.
DateFormatters& DateFormattersFor(const icu::Locale& locale) {
    thread_local DateFormatters cache;
    // Testing both pointers means a format that could not be created is tried again on the next
    // call, even for the same locale name.
    if (!cache.date || !cache.time || cache.localeName != locale.getName()) {
        cache.localeName = locale.getName();
        // The long date names the weekday ("Tuesday, November 14, 2023"); the
        // long time is hours to seconds without a zone.
        cache.date.reset(icu::DateFormat::createDateInstance(icu::DateFormat::kFull, locale));
        cache.time.reset(icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, locale));
        // Moments are counted in UTC, and a new format would otherwise use the default time zone
        // and could show a different hour or even day.
        if (cache.date) cache.date->setTimeZone(*icu::TimeZone::getGMT());
        if (cache.time) cache.time->setTimeZone(*icu::TimeZone::getGMT());
    }
    return cache;
}

constexpr char HEX_DIGITS[] = "0123456789abcdef";

}  // namespace

// ---- Culture ----

void Extension::SetCulture(std::string_view localeId) {
    std::lock_guard lock(cultureMutex);
    cultureOverride = std::string(localeId);
}

// Reports the locale actually in effect, so an override that ICU rejects shows up as the device
// locale's name.
std::string Extension::CurrentCulture() { return ResolveLocale({}).getName(); }

// ---- Time ----

Extension::DateTime Extension::JavaTimeStampToDateTime(double javaTimeStamp) {
    return ClampedDateTime(javaTimeStamp, "timestamp");
}

Extension::DateTime Extension::TimeStampToDateTime(std::int64_t timeStamp) {
    // The limits are divided down to seconds so the test comes before the multiplication below,
    // which could otherwise overflow for extreme input.
    if (timeStamp < MIN_DATE_MS / MS_PER_SECOND || timeStamp > MAX_DATE_MS / MS_PER_SECOND) {
        Engine::Debug::LogWarning("Extension: timestamp in seconds lies outside years 1 to 9999; clamped");
        return DateTime{milliseconds(timeStamp < 0 ? MIN_DATE_MS : MAX_DATE_MS)};
    }
    return DateTime{milliseconds(timeStamp * MS_PER_SECOND)};
}

// Timestamps are in milliseconds and the result is signed: negative when the new one is earlier.
// Neither is clamped to the calendar range, unlike in DeltaDay.
double Extension::DeltaSecond(double newTimestamp, double oldTimestamp) {
    return (newTimestamp - oldTimestamp) / MS_PER_SECOND;
}

double Extension::DeltaMinute(double newTimestamp, double oldTimestamp) {
    return (newTimestamp - oldTimestamp) / MS_PER_MINUTE;
}

double Extension::DeltaHour(double newTimestamp, double oldTimestamp) {
    return (newTimestamp - oldTimestamp) / MS_PER_HOUR;
}

// Counts UTC midnights crossed, not spans of 24 hours: 23:59 to 00:01 the next day gives 1, while
// 00:01 to 23:59 on one day gives 0. floor rounds towards the past, so moments before 1970 also
// land on their own day.
int Extension::DeltaDay(double newTimestamp, double oldTimestamp) {
    const auto newDate = floor<days>(JavaTimeStampToDateTime(newTimestamp));
    const auto oldDate = floor<days>(JavaTimeStampToDateTime(oldTimestamp));
    return static_cast<int>((newDate - oldDate).count());
}

double Extension::DeltaSecondToNextDay(double timestamp) { return DeltaSecondToNextDayinTime(timestamp, 0, 0); }

// Seconds until the given UTC time on the following day, even if that time is still ahead today.
// From 22:00 with 5 hours 30 minutes it is 7200 + 19800 = 27000; exactly at midnight the first
// part is a full 86400.
double Extension::DeltaSecondToNextDayinTime(double timestamp, int hours, int minutes) {
    const DateTime moment = JavaTimeStampToDateTime(timestamp);
    const auto nextDay = floor<days>(moment) + days(1);
    const double toMidnight = std::chrono::duration<double>(nextDay - moment).count();
    return toMidnight + hours * 3600.0 + minutes * 60.0;
}

double Extension::AddMinutes(double javaTimeStamp, double minutes) { return javaTimeStamp + minutes * MS_PER_MINUTE; }

// Sunday is 1 and Saturday is 7, because c_encoding counts from Sunday as 0. Timestamp 0, a
// Thursday in UTC, gives 5.
int Extension::ToDayOfWeek(double javaTimeStamp) {
    const std::chrono::weekday day{floor<days>(JavaTimeStampToDateTime(javaTimeStamp))};
    return static_cast<int>(day.c_encoding()) + 1;
}

// ---- Numbers ----

std::string Extension::ToFullNumberString(float num) { return ToFullNumberString(num, {}); }
std::string Extension::ToFullNumberString(double num) { return ToFullNumberString(num, {}); }
std::string Extension::ToFullNumberString(int num) { return ToFullNumberString(num, {}); }

std::string Extension::ToFullNumberString(float num, std::string_view localeId) {
    return FormatDouble(static_cast<double>(num), ResolveLocale(localeId), true);
}

std::string Extension::ToFullNumberString(double num, std::string_view localeId) {
    return FormatDouble(num, ResolveLocale(localeId), true);
}

std::string Extension::ToFullNumberString(int num, std::string_view localeId) {
    return FormatInt(num, ResolveLocale(localeId), true);
}

std::string Extension::ToShortNumberString(float num) { return ToShortNumberString(num, {}); }
std::string Extension::ToShortNumberString(double num) { return ToShortNumberString(num, {}); }
std::string Extension::ToShortNumberString(int num) { return ToShortNumberString(num, {}); }

// From 100000 upwards the value is shown in rounded thousands: 123600 becomes 124K. Smaller
// values, negatives and NaN fail the test and are written in full with grouping.
std::string Extension::ToShortNumberString(float num, std::string_view localeId) {
    const icu::Locale locale = ResolveLocale(localeId);
    if (num >= 100000.0f) return FormatDouble(static_cast<double>(num / 1000.0f), locale, false) + "K";
    return FormatDouble(static_cast<double>(num), locale, true);
}

std::string Extension::ToShortNumberString(double num, std::string_view localeId) {
    const icu::Locale locale = ResolveLocale(localeId);
    if (num >= 100000.0) return FormatDouble(num / 1000.0, locale, false) + "K";
    return FormatDouble(num, locale, true);
}

std::string Extension::ToShortNumberString(int num, std::string_view localeId) {
    const icu::Locale locale = ResolveLocale(localeId);
    // Integer division drops the remainder, so 123999 gives 123K, where the floating-point
    // overloads round to 124K.
    if (num > 99999) return FormatInt(num / 1000, locale, false) + "K";
    return FormatInt(num, locale, true);
}

// Pads to at least two digits and never cuts longer numbers: 7 gives 07, 123 stays 123, -5 gives
// -05. Widening before the negation keeps the smallest int from overflowing.
std::string Extension::To2DigitNumber(int num) {
    if (num < 0) {
        // The sign goes in front of the padded digits, never between them.
        const std::string digits = std::to_string(-static_cast<std::int64_t>(num));
        return digits.size() < 2 ? "-0" + digits : "-" + digits;
    }
    return num > 9 ? std::to_string(num) : "0" + std::to_string(num);
}

std::string Extension::ListIntToString(const std::vector<int>& list) {
    std::string out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0) out += ',';
        out += std::to_string(list[i]);
    }
    return out;
}

// ---- Durations ----

std::string Extension::ToShortTimeString(double num) {
    const DurationParts d = SplitDuration(num);
    return Signed(d, FormatComposite(TIME_FORMAT_MM_SS, {d.minutes, d.seconds}));
}

std::string Extension::ToFullTimeString(double num) {
    const DurationParts d = SplitDuration(num);
    return Signed(d, FullTime(d));
}

std::string Extension::ToFullTimeStringWithDay(double num) {
    const DurationParts d = SplitDuration(num);
    return Signed(d, FormatComposite(TIME_FORMAT_DD_HH_MM, {d.days, d.hours, d.minutes}));
}

std::string Extension::ToFullTimeStringWithDaySecond(double num) {
    const DurationParts d = SplitDuration(num);
    return Signed(d, FullTimeWithDaySecond(d));
}

// The form is chosen after rounding: 86399.9996 s counts as 86400000 ms, so it is shown with one
// day instead of as a time within the day.
std::string Extension::ToFullAdaptiveTimeString(double totalSec) {
    const DurationParts d = SplitDuration(totalSec);
    return Signed(d, d.days <= 0 ? FullTime(d) : FullTimeWithDaySecond(d));
}

std::string Extension::ToShortAdaptiveTimeString(double totalSec) {
    const DurationParts d = SplitDuration(totalSec);
    return Signed(d, d.days > 0 ? FormatComposite(TIME_FORMAT_DD_HH_SHORT, {d.days, d.hours}) : FullTime(d));
}

std::string Extension::ToAllHourTimeString(double totalSec) {
    const DurationParts d = SplitDuration(totalSec);
    // Taken from totalMs so that days turn into hours: 90061 s gives 25:01:01. The clamp in
    // SplitDuration limits this to about 256 million hours, which fits an int.
    const auto totalHours = static_cast<int>(d.totalMs / MS_PER_HOUR);
    return Signed(d, To2DigitNumber(totalHours) + ":" + To2DigitNumber(static_cast<int>(d.minutes)) + ":" +
                         To2DigitNumber(static_cast<int>(d.seconds)));
}

std::string Extension::ToFullDateTimeString(double num) { return ToFullDateTimeString(num, {}); }

std::string Extension::ToFullDateTimeString(double num, std::string_view localeId) {
    const DateTime moment = JavaTimeStampToDateTime(num);
    DateFormatters& f = DateFormattersFor(ResolveLocale(localeId));
    // ICU can fail to create either format, leaving a null pointer; the caller then gets an empty
    // string.
    if (!f.date || !f.time) {
        Engine::Debug::LogWarning("Extension: no date format for the locale");
        return {};
    }
    const auto udate = static_cast<UDate>(moment.time_since_epoch().count());
    icu::UnicodeString date;
    icu::UnicodeString time;
    f.date->format(udate, date);
    f.time->format(udate, time);
    return ToUtf8(date) + " " + ToUtf8(time);
}

// ---- Text ----

std::string Extension::sha256(std::string_view src) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // One-shot digest that reports success as 1. On failure the result is empty, which callers can
    // tell from a real digest because that has 64 characters.
    if (EVP_Digest(src.data(), src.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        Engine::Debug::LogError("Extension: SHA-256 digest failed");
        return {};
    }
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High half of the byte first, so 0x3A is written as 3a. The digest bytes are unsigned,
        // which keeps both table indices within 0 to 15.
        hex += HEX_DIGITS[digest[i] >> 4];
        hex += HEX_DIGITS[digest[i] & 0x0F];
    }
    return hex;
}

std::string Extension::base64(std::string_view src) {
    // EVP_EncodeBlock takes an int length: encode in whole 3-byte groups.
    constexpr std::size_t CHUNK = 3 * 1024 * 1024;
    std::string out;
    out.reserve((src.size() + 2) / 3 * 4);
    std::vector<unsigned char> buffer;
    // Because the chunk size is a multiple of 3, padding can appear only in the last piece and the
    // pieces join into one valid encoding. Empty input skips the loop and gives an empty string.
    for (std::size_t offset = 0; offset < src.size(); offset += CHUNK) {
        const std::size_t n = std::min(CHUNK, src.size() - offset);
        // Each started group of 3 bytes takes 4 characters, so 4 bytes need 8. The extra byte is
        // for the terminating zero that EVP_EncodeBlock writes but leaves out of its returned
        // length.
        buffer.resize((n + 2) / 3 * 4 + 1);
        const int written = EVP_EncodeBlock(buffer.data(), reinterpret_cast<const unsigned char*>(src.data() + offset),
                                            static_cast<int>(n));
        out.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(written));
    }
    return out;
}

// ---- Scene ----

bool Extension::isVisible(Engine::Vector3 position) {
    const Engine::Camera* camera = Engine::Camera::Main();
    if (!camera) {
        Engine::Debug::LogWarning("Extension: isVisible has no main camera; treated as not visible");
        return false;
    }
    return isVisible(position, *camera);
}

bool Extension::isVisible(Engine::Vector3 position, const Engine::Camera& camera) {
    if (!camera.transform) {
        Engine::Debug::LogWarning("Extension: isVisible with a camera that is not in the scene");
        return false;
    }
    const Engine::Vector3 v = camera.WorldToViewportPoint(position);
    // Viewport coordinates run from 0 to 1 across the screen; points exactly on the edge count as
    // outside. The z test is needed because a point behind a perspective camera can still project
    // into that square.
    return v.x > 0.0f && v.x < 1.0f && v.y > 0.0f && v.y < 1.0f && v.z > 0.0f;
}

// ---- Colour ----

std::int32_t Extension::ToInt(Engine::Color color) {
    const auto channel = [](float component) {
        // std::clamp lets NaN through, and converting NaN to an integer is undefined, so it is
        // mapped to 0 first. A component of 0.5 becomes 127.5 and rounds to 128.
        const float unit = std::isnan(component) ? 0.0f : std::clamp(component, 0.0f, 1.0f);
        return static_cast<std::uint32_t>(CorvaneUtils::Algorithm::Round(unit * 255.0f));
    };
    const std::uint32_t argb =
        (channel(color.a) << 24) + (channel(color.r) << 16) + (channel(color.g) << 8) + channel(color.b);
    return static_cast<std::int32_t>(argb);
}

// Reverse of ToInt: packing the result again gives the same value. The unsigned copy matters for
// alpha, as shifting a negative signed value would drag the sign bit along.
Engine::Color Extension::ToColor(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    return {static_cast<float>((bits >> 16) & 0xFFu) / 255.0f, static_cast<float>((bits >> 8) & 0xFFu) / 255.0f,
            static_cast<float>(bits & 0xFFu) / 255.0f, static_cast<float>(bits >> 24) / 255.0f};
}

// ---- Platform services ----

namespace {
// Guards both the query and _playServiceState, so a cached answer always belongs to the query
// currently set.
std::mutex playServicesMutex;
Extension::PlayServicesQuery playServicesQuery;
}  // namespace

void Extension::SetPlayServicesQuery(PlayServicesQuery query) {
    std::lock_guard lock(playServicesMutex);
    playServicesQuery = std::move(query);
    // Forgets the previous query's answer, so the next check asks the new one.
    _playServiceState = -1;
}

bool Extension::IsPlayServicesAvailable() { return IsPlayServicesAvailable(Engine::Application::IsAndroid()); }

bool Extension::IsPlayServicesAvailable(bool runningOnAndroid) {
    // Other platforms do not depend on Play services, so nothing is asked, cached or locked there.
    if (!runningOnAndroid) return true;
    std::lock_guard lock(playServicesMutex);
    if (_playServiceState == -1) {
        std::optional<int> code;
        if (!playServicesQuery) {
            Engine::Debug::LogWarning("Extension: no bridge to Google Play services; reported as unavailable");
            return false;
        }
        try {
            // Runs with the mutex held, so the query must not call SetPlayServicesQuery or this
            // check itself. An exception leaves code empty and is handled below like a missing
            // answer.
            code = playServicesQuery();
        } catch (const std::exception& e) {
            Engine::Debug::LogWarning(std::string("Extension: Google Play services check failed: ") + e.what());
        } catch (...) {
            Engine::Debug::LogWarning("Extension: Google Play services check failed");
        }
        if (!code) {
            // Not cached: the next call asks again.
            Engine::Debug::LogWarning("Extension: Google Play services gave no answer; reported as unavailable");
            return false;
        }
        // A failure code is cached just like success: after a 2, each call returns false without
        // asking again until SetPlayServicesQuery resets the state.
        _playServiceState = *code;
    }
    return _playServiceState == 0;
}
