/*
 * Turns enum values into the names written in records, using the number as an index into a table;
 * each table's order must therefore match its enum.
 */
#include "analytics/ServerAnalyticsTypes.h"

#include <array>
#include <string_view>

namespace Analytics {
namespace {
template <std::size_t N>
std::string Named(const std::array<std::string_view, N>& names, int value) {
    // The sign is tested before the cast, which would turn -1 into a huge index. For AdType, 2
    // gives "banner", while 4 gives "4".
    if (value >= 0 && static_cast<std::size_t>(value) < N) return std::string(names[static_cast<std::size_t>(value)]);
    return std::to_string(value);
}

constexpr std::array<std::string_view, 4> AD_TYPE_NAMES{"videorewarded", "inter", "banner", "native"};
constexpr std::array<std::string_view, 8> AD_REQUEST_NAMES{"request", "load",           "loadsuccess", "loadfail",
                                                           "show",    "canreachreward", "impression",  "clickad"};
constexpr std::array<std::string_view, 5> GAMEPLAY_NAMES{"WIN", "LOSE", "REPLAY", "PASS_FIRSTTIME", "START_LEVEL"};
}  // namespace

std::string NameOf(AdType value) { return Named(AD_TYPE_NAMES, static_cast<int>(value)); }
std::string NameOf(AdRequestType value) { return Named(AD_REQUEST_NAMES, static_cast<int>(value)); }
std::string NameOf(GAMEPLAY_STATE value) { return Named(GAMEPLAY_NAMES, static_cast<int>(value)); }

}  // namespace Analytics
