#pragma once
#include <functional>

#include "engine/core/Component.h"

namespace Analytics {

/// Gives the server event log its end-of-frame waits: a component on a kept
/// object in the running World, on which the log starts its timed routines.
class ServerAnalyticsRunner : public Engine::Component {
public:
    /// The runner of the current World, made on first need; null without a World.
    static ServerAnalyticsRunner* Get();

    /// `retry` after `seconds` of game time.
    Engine::Routine RetryLater(float seconds, std::function<void()> retry);
};

}  // namespace Analytics
