/*
 * Keeps two independent flags in front of one journal. Only the submission flag decides whether a
 * design event is recorded; the started flag merely adds a warning, so an early event still
 * reaches the journal.
 */
#include "platform/analytics/GameAnalyticsService.h"

#include <atomic>

#include "engine/log/Debug.h"

namespace Platform {
namespace {
std::atomic<bool> started{false};
std::atomic<bool> submitting{true};
}  // namespace

EventJournal& GameAnalyticsService::Journal() {
    static EventJournal journal("gameanalytics_events.jsonl", "gameanalytics");
    return journal;
}

void GameAnalyticsService::Initialize() {
    // The exchange lets exactly one caller through, so repeated or concurrent starts log a single
    // line.
    if (started.exchange(true)) return;
    Engine::Debug::Log("gameanalytics: started");
}

void GameAnalyticsService::SetEnabledEventSubmission(bool enabled) {
    if (submitting.exchange(enabled) != enabled)
        Engine::Debug::Log(std::string("gameanalytics: event submission ") + (enabled ? "on" : "off"));
}

bool GameAnalyticsService::IsInitialized() { return started.load(); }

void GameAnalyticsService::NewDesignEvent(const std::string& eventId) {
    if (!started.load()) Engine::Debug::LogWarning("gameanalytics: design event before start: " + eventId);
    if (submitting.load()) Journal().Record({eventId, {}, 0.0});
}

}  // namespace Platform
