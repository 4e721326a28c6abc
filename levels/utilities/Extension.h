#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "levels/utilities/RangeTraits.h"

namespace Engine {
class Camera;
}

/// Stateless helpers shared across the game: millisecond timestamps, number
/// and duration texts, hashing and encoding, colour packing, a viewport test
/// and the Play services check.
///
/// Culture-aware texts (ToFullNumberString, ToShortNumberString,
/// ToFullDateTimeString) follow ICU's default locale, which ICU takes from
/// LC_ALL / LC_MESSAGES / LANG, unless SetCulture chose one; every such
/// operation also has an overload with an explicit locale id ("de-DE",
/// "fr_FR", "ar-EG@numbers=latn").
class Extension {
public:
    Extension() = delete;

    /// Milliseconds since 1970-01-01 00:00:00 UTC.
    using DateTime = std::chrono::sys_time<std::chrono::milliseconds>;

    static constexpr std::string_view NUMBER_FORMAT = "N0";
    static constexpr std::string_view NUMBER_FORMAT_THOUSAND = "0K";
    static constexpr std::string_view NUMBER_FORMAT_MILLION = "0M";
    static constexpr std::string_view TIME_FORMAT_MM_SS = "{0:D2}:{1:D2}";
    static constexpr std::string_view TIME_FORMAT_HH_MM_SS = "{0:D}:{1:D2}:{2:D2}";
    static constexpr std::string_view TIME_FORMAT_DD_HH_MM = "{0:D}:{1:D2}:{2:D2}";
    static constexpr std::string_view TIME_FORMAT_DD_HH_MM_SS_SHORT = "{0:D}d {1:D2}:{2:D2}:{3:D2}";
    static constexpr std::string_view TIME_FORMAT_DD_HH_SHORT = "{0:D}d {1:D2}h";

    // ---- Culture ----

    /// Locale for the culture-aware texts; "" follows the device again.
    static void SetCulture(std::string_view localeId);
    /// The locale id in use ("en_US", ...).
    static std::string CurrentCulture();

    // ---- Time ----
    // Timestamps are milliseconds since the epoch held in a double. A value
    // that is not a number, or lies outside years 1 to 9999, is logged; NaN
    // becomes the epoch and the others the nearest end of that range.

    /// Rounded to the nearest millisecond, halves away from zero.
    static DateTime JavaTimeStampToDateTime(double javaTimeStamp);
    /// Milliseconds from 1970-01-01 00:00:00 to the clock reading of `date`;
    /// a local time is taken as written, without its time zone.
    template <class D>
    static double ToJavaTimeStamp(std::chrono::sys_time<D> date) {
        return std::chrono::duration<double, std::milli>(date.time_since_epoch()).count();
    }
    template <class D>
    static double ToJavaTimeStamp(std::chrono::local_time<D> date) {
        return std::chrono::duration<double, std::milli>(date.time_since_epoch()).count();
    }
    /// The epoch plus `timeStamp` seconds.
    static DateTime TimeStampToDateTime(std::int64_t timeStamp);

    static double DeltaSecond(double newTimestamp, double oldTimestamp);
    static double DeltaMinute(double newTimestamp, double oldTimestamp);
    static double DeltaHour(double newTimestamp, double oldTimestamp);
    /// Whole days between the UTC calendar dates of the two moments.
    static int DeltaDay(double newTimestamp, double oldTimestamp);
    /// Seconds until 00:00 of the following UTC date.
    static double DeltaSecondToNextDay(double timestamp);
    /// Seconds until hours:minutes of the following UTC date.
    static double DeltaSecondToNextDayinTime(double timestamp, int hours, int minutes);
    static double AddMinutes(double javaTimeStamp, double minutes);
    /// 1 Sunday, 2 Monday, ... 7 Saturday (UTC date).
    static int ToDayOfWeek(double javaTimeStamp);

    // ---- Numbers ----

    /// Grouped, no decimals, halves away from zero ("12,346").
    static std::string ToFullNumberString(float num);
    static std::string ToFullNumberString(double num);
    static std::string ToFullNumberString(int num);
    static std::string ToFullNumberString(float num, std::string_view localeId);
    static std::string ToFullNumberString(double num, std::string_view localeId);
    static std::string ToFullNumberString(int num, std::string_view localeId);

    /// From 100000 up: thousands, nearest whole, then "K" ("123K");
    /// below: as ToFullNumberString.
    static std::string ToShortNumberString(float num);
    static std::string ToShortNumberString(double num);
    /// Above 99999: thousands truncated, then "K"; below: as ToFullNumberString.
    static std::string ToShortNumberString(int num);
    static std::string ToShortNumberString(float num, std::string_view localeId);
    static std::string ToShortNumberString(double num, std::string_view localeId);
    static std::string ToShortNumberString(int num, std::string_view localeId);

    /// At least two digits: 7 gives "07", 10 gives "10"; -7 gives "-07".
    static std::string To2DigitNumber(int num);
    /// "1,2,3".
    static std::string ListIntToString(const std::vector<int>& list);

    // ---- Durations ----
    // `num` / `totalSec` are seconds, rounded to the nearest millisecond and
    // split into days, hours (0-23), minutes and seconds (0-59). A negative
    // duration is written as "-" followed by the text of its magnitude.

    /// "mm:ss"; hours and days dropped.
    static std::string ToShortTimeString(double num);
    /// "h:mm:ss"; days dropped.
    static std::string ToFullTimeString(double num);
    /// "d:hh:mm" (days, hours, minutes).
    static std::string ToFullTimeStringWithDay(double num);
    /// "{d}d hh:mm:ss".
    static std::string ToFullTimeStringWithDaySecond(double num);
    /// Under a day: ToFullTimeString; else ToFullTimeStringWithDaySecond.
    static std::string ToFullAdaptiveTimeString(double totalSec);
    /// A day or more: "{d}d {hh}h"; else "h:mm:ss".
    static std::string ToShortAdaptiveTimeString(double totalSec);
    /// Total hours (not limited to 23), minutes, seconds: 25 hours give "25:00:00".
    static std::string ToAllHourTimeString(double totalSec);

    /// The UTC date-time as the culture's long date, a space, and its long time.
    static std::string ToFullDateTimeString(double num);
    static std::string ToFullDateTimeString(double num, std::string_view localeId);

    // ---- Text ----

    /// 64 lower-case hex digits of SHA-256 over the bytes of `src` (UTF-8);
    /// "" if the digest could not be computed (logged).
    static std::string sha256(std::string_view src);
    /// Standard Base64 (with padding, no line breaks) of the bytes of `src`.
    static std::string base64(std::string_view src);

    /// `length` elements of `data` from `index`; throws std::out_of_range
    /// when that slice does not lie inside `data`.
    template <CorvaneUtils::Ranges::RandomAccessRange R>
    requires CorvaneUtils::Ranges::SizedRange<R>
    static std::vector<CorvaneUtils::Ranges::ValueOf<R>> SubArray(const R& data, int index, int length) {
        const auto size = static_cast<long long>(std::size(data));
        if (index < 0 || length < 0 || static_cast<long long>(index) + length > size) {
            throw std::out_of_range("SubArray: index " + std::to_string(index) + " and length " +
                                    std::to_string(length) + " do not fit " + std::to_string(size) + " elements");
        }
        auto first = std::begin(data) + index;
        return std::vector<CorvaneUtils::Ranges::ValueOf<R>>(first, first + length);
    }

    // ---- Scene ----

    /// The world position lies inside the main camera's view (viewport
    /// 0 < x < 1, 0 < y < 1, in front: z > 0). False, logged, with no camera.
    static bool isVisible(Engine::Vector3 position);
    static bool isVisible(Engine::Vector3 position, const Engine::Camera& camera);

    /// Plain null test of a pointer, smart pointer or function.
    template <class P>
    requires requires(const P& p) { p == nullptr; }
    static bool IsNull(const P& object) { return object == nullptr; }

    // ---- Colour ----

    /// 0xAARRGGBB from components x 255, nearest integer, halves to even.
    /// Components are clamped to 0..1 first (NaN counts as 0), so one
    /// channel never spills into another.
    static std::int32_t ToInt(Engine::Color color);
    /// Inverse of ToInt: each byte / 255.
    static Engine::Color ToColor(std::int32_t value);

    // ---- Platform services ----

    /// Asks Google Play services for isGooglePlayServicesAvailable on the
    /// current activity; the platform layer installs it on Android. Returns
    /// the result code, or nothing when the call could not be made.
    using PlayServicesQuery = std::function<std::optional<int>()>;
    /// Installs the query and forgets any cached answer.
    static void SetPlayServicesQuery(PlayServicesQuery query);
    /// True at once off Android. On Android the first successful answer is
    /// cached; available means result code 0. A query that cannot be made
    /// answers false and is asked again next time.
    static bool IsPlayServicesAvailable();
    /// The same with the platform given (tools and tests).
    static bool IsPlayServicesAvailable(bool runningOnAndroid);

private:
    static std::int32_t _playServiceState;
};
