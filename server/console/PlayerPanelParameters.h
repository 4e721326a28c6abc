#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "server/console/PanelRoute.h"

namespace GameServer {

/// Typed members of a player panel's query string. A member that is present
/// but malformed or out of range is a 400 naming it, never a silent default.
class PlayerPanelParameters {
public:
    explicit PlayerPanelParameters(const PanelRequest& request) : request(request) {}

    /// The member's text, none when absent.
    std::optional<std::string> Text(const std::string& name) const;
    /// A whole number written in plain decimal digits (an optional leading
    /// '-'), none when absent.
    std::optional<std::int64_t> Integer(const std::string& name) const;
    std::int64_t RequiredInteger(const std::string& name) const;
    /// A count of rows to answer: `fallback` when absent, else 1..`most`.
    std::int64_t Limit(const std::string& name, std::int64_t fallback, std::int64_t most) const;

    /// Whole decimal text (what Integer accepts), none otherwise.
    static std::optional<std::int64_t> ParseInteger(const std::string& text);

private:
    const PanelRequest& request;
};

}  // namespace GameServer
