#pragma once
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/analytics/AnalyticsEvent.h"
#include "platform/analytics/EventJournal.h"

namespace Platform {

/// Stand-in for the mobile analytics service: events by name, with or
/// without parameters, and the user id. Events go to
/// "analytics_events.jsonl" in the data folder and to the developer log.
class AnalyticsService {
public:
    using Parameters = std::vector<std::pair<std::string, std::string>>;
    static void LogEvent(const std::string& name);
    static void LogEvent(const std::string& name, const Parameters& parameters);
    static void LogEvent(const std::string& name, const std::string& parameterName, const std::string& value);
    static void SetUserId(const std::string& userId);
    /// Off: events are dropped where they are logged (the player refused
    /// analytics). On by default.
    static void SetAnalyticsCollectionEnabled(bool enabled);
    static bool AnalyticsCollectionEnabled();
    static std::string UserId();
    static EventJournal& Journal();

    /// Tests: while on, every logging and user-id call throws
    /// std::runtime_error("analytics service failure") and records nothing.
    static void SetThrowOnCall(bool on);
};

}  // namespace Platform
