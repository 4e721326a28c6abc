#pragma once
#include <string>

#include "platform/analytics/EventJournal.h"

namespace Platform {

/// Stand-in for the game-analytics SDK: started once, then design events by
/// identifier. Events go to "gameanalytics_events.jsonl" in the data folder.
/// A design event before the start is still recorded, with a warning, as the
/// real SDK queues it.
class GameAnalyticsService {
public:
    static void Initialize();
    static bool IsInitialized();
    static void NewDesignEvent(const std::string& eventId);
    /// Off: design events are dropped (the player refused analytics). On by default.
    static void SetEnabledEventSubmission(bool enabled);
    static EventJournal& Journal();
};

}  // namespace Platform
