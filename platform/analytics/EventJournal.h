#pragma once
#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/analytics/AnalyticsEvent.h"

namespace Platform {

/// What an analytics stand-in received: appended to a JSON-lines file in the
/// persistent data folder (every event), and the MAX_KEPT_EVENTS most recent
/// kept in memory in order, so a long run does not grow memory with every
/// level. Safe from any thread, because some callers (advertising callbacks)
/// run off the main thread.
class EventJournal {
public:
    static constexpr std::size_t MAX_KEPT_EVENTS = 1000;

    explicit EventJournal(std::string fileName, std::string serviceName);
    void Record(AnalyticsEvent event);
    /// The most recent events, oldest first.
    std::vector<AnalyticsEvent> Events() const;
    /// Events recorded but no longer held in memory (the file has them).
    std::size_t DroppedFromMemory() const;
    /// Events in order, each parameter list in the order it was given.
    nlohmann::ordered_json ToJson() const;
    void Clear();

private:
    std::string fileName;
    std::string serviceName;
    mutable std::mutex mutex;
    std::deque<AnalyticsEvent> events;
    std::size_t dropped = 0;
    double origin = -1.0;
};

}  // namespace Platform
