#pragma once
#include <cstdint>
#include <map>
#include <string>

namespace GameServer {

/// Days as the console speaks them: "YYYY-MM-DD" (UTC) outside, whole days
/// since 1970 inside (what the roll-ups store).
class PanelDays {
public:
    /// The longest range a panel reads at once.
    static constexpr std::int64_t MAX_RANGE_DAYS = 731;

    struct Range {
        std::int64_t from = 0;
        std::int64_t to = 0;
    };

    static std::int64_t Today(std::int64_t nowSeconds);
    static std::string Format(std::int64_t day);
    /// Throws PanelError 400 for anything but a real calendar day.
    static std::int64_t Parse(const std::string& text, const char* member);
    /// "from" and "to" (inclusive), by default the 30 days ending today.
    static Range FromQuery(const std::map<std::string, std::string>& query, std::int64_t nowSeconds);
    /// A whole-number member in [low, high], or `fallback` when absent; else 400.
    static std::int64_t Number(const std::map<std::string, std::string>& query, const char* member,
                               std::int64_t fallback, std::int64_t low, std::int64_t high);
};

}  // namespace GameServer
