#pragma once
#include <functional>

#include "engine/core/Component.h"

namespace Analytics {

/// Gives the server event log its end-of-frame waits: a component on a kept,
/// hidden-from-no-one object that ServerAnalytics makes in the running World.
class ServerAnalyticsRunner : public Engine::Component {
public:
    /// The runner of the current World, made on first need; null without a World.
    static ServerAnalyticsRunner* Get();

    /// Gameplay upload at the end of this frame, ad upload at the end of the next.
    Engine::Routine UploadChannels();
    /// LEFTOVER_UPLOAD_DELAY after uploads are allowed: UploadChannels if a queue holds records.
    Engine::Routine UploadLeftovers();
    /// `retry` after `seconds` of game time.
    Engine::Routine RetryLater(float seconds, std::function<void()> retry);
};

}  // namespace Analytics
