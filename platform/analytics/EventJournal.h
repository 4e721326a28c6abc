#pragma once
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/analytics/AnalyticsEvent.h"

namespace Platform {

/// What an analytics stand-in received: kept in memory in order and appended
/// to a JSON-lines file in the persistent data folder. Safe from any thread,
/// because some callers (advertising callbacks) run off the main thread.
class EventJournal {
public:
    explicit EventJournal(std::string fileName, std::string serviceName);
    void Record(AnalyticsEvent event);
    std::vector<AnalyticsEvent> Events() const;
    /// Events in order, each parameter list in the order it was given.
    nlohmann::ordered_json ToJson() const;
    void Clear();

private:
    std::string fileName;
    std::string serviceName;
    mutable std::mutex mutex;
    std::vector<AnalyticsEvent> events;
    double origin = -1.0;
};

}  // namespace Platform
