#include "platform/analytics/AnalyticsService.h"

#include <atomic>
#include <mutex>

#include "engine/log/Debug.h"

namespace Platform {
namespace {
std::mutex userMutex;
std::atomic<bool> throwOnCall{false};
std::atomic<bool> collecting{true};

void ThrowIfSwitchedOn() {
    if (throwOnCall.load()) throw std::runtime_error("analytics service failure");
}
std::string& User() {
    static std::string user;
    return user;
}
}  // namespace

EventJournal& AnalyticsService::Journal() {
    static EventJournal journal("analytics_events.jsonl", "analytics");
    return journal;
}

void AnalyticsService::LogEvent(const std::string& name) {
    ThrowIfSwitchedOn();
    // The time goes in as 0.0 here; no caller supplies one.
    if (collecting.load()) Journal().Record({name, {}, 0.0});
}

void AnalyticsService::LogEvent(const std::string& name, const Parameters& parameters) {
    ThrowIfSwitchedOn();
    if (collecting.load()) Journal().Record({name, parameters, 0.0});
}

void AnalyticsService::LogEvent(const std::string& name, const std::string& parameterName, const std::string& value) {
    ThrowIfSwitchedOn();
    if (collecting.load()) Journal().Record({name, {{parameterName, value}}, 0.0});
}

void AnalyticsService::SetThrowOnCall(bool on) { throwOnCall.store(on); }

void AnalyticsService::SetAnalyticsCollectionEnabled(bool enabled) {
    // exchange returns the previous setting, so only a real change is logged, even when two
    // threads switch at once.
    if (collecting.exchange(enabled) != enabled)
        Engine::Debug::Log(std::string("analytics: collection ") + (enabled ? "on" : "off"));
}

bool AnalyticsService::AnalyticsCollectionEnabled() { return collecting.load(); }

void AnalyticsService::SetUserId(const std::string& userId) {
    ThrowIfSwitchedOn();
    {
        // The lock ends before the log call, so logging never runs with the mutex held.
        std::lock_guard lock(userMutex);
        User() = userId;
    }
    Engine::Debug::Log("analytics user id: " + userId);
}

std::string AnalyticsService::UserId() {
    std::lock_guard lock(userMutex);
    return User();
}

}  // namespace Platform
