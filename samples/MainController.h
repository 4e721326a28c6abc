#pragma once
#include "engine/core/Component.h"

namespace ZendrikSDK::Samples {

/// The sample scene's controller: its buttons show how a game wires the
/// SDK's account binding. Login hands two logging callbacks to
/// FacebookHelper (whose sign-in is not part of this system, so neither is
/// called); the leaderboard and elapsed-time buttons are placeholders.
class MainController : public Engine::Component {
public:
    static void RegisterType();

    void OnClickLogin();
    void OnClickUpdateLeaderboard();
    void OnClickGetLeaderboard();
    void OnClickShowElapsedTime();
};

}  // namespace ZendrikSDK::Samples
