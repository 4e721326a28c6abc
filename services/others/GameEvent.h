#pragma once
#include <string>
#include <utility>

namespace ZendrikSDK::Others {

/// A named event for EventManager.
struct GameEvent {
    explicit GameEvent(std::string eventName) : EventName(std::move(eventName)) {}
    std::string EventName;
};

}  // namespace ZendrikSDK::Others
