#pragma once
#include <mutex>

#include "services/social/LoginCallbacks.h"

namespace ZendrikSDK::SocialPlatforms {

/// The social-network variant of account binding. The network's own SDK
/// is not part of this system: Login only keeps its callbacks (no request,
/// no call back); Logout tells the backend. One per process (Instance);
/// main thread.
class FacebookHelper {
public:
    using OnLoginSuccessEvent = SocialPlatforms::OnLoginSuccessEvent;
    using OnLoginFailedEvent = SocialPlatforms::OnLoginFailedEvent;
    using OnLogoutFinishedEvent = SocialPlatforms::OnLogoutFinishedEvent;

    static constexpr const char* LOGOUT_PATH = "/v3/games/facebook/logout";

    static FacebookHelper& Instance();

    /// Keeps the callbacks (replacing earlier ones); nothing else happens.
    void Login(OnLoginFailedEvent onLoginFailed, OnLoginSuccessEvent onLoginSuccess);
    /// Posts {"playerId","deviceId"} from stored settings. On 200 the account
    /// is marked unbound and the avatar cleared. `callback` (may be empty)
    /// gets true only for 200.
    void Logout(OnLogoutFinishedEvent callback);

    OnLoginFailedEvent onLoginFailed;
    OnLoginSuccessEvent onLoginSuccess;

    /// Event-style access to the pending callbacks: Add runs `handler` after
    /// the ones already set; Remove drops them all.
    void AddOnLoginFailed(OnLoginFailedEvent handler);
    void RemoveOnLoginFailed() { onLoginFailed = nullptr; }
    void AddOnLoginSuccess(OnLoginSuccessEvent handler);
    void RemoveOnLoginSuccess() { onLoginSuccess = nullptr; }

private:
    FacebookHelper() = default;
    static std::mutex instanceLock;
};

}  // namespace ZendrikSDK::SocialPlatforms
