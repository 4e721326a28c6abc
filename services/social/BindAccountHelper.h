#pragma once
#include <cstdint>
#include <mutex>
#include <string>

#include "services/social/AuthInfoBody.h"
#include "services/social/LoginCallbacks.h"

namespace ZendrikSDK::SocialPlatforms {

/// Binds the backend identity to an outside account and logs it out again.
/// One per process (Instance). All calls and callbacks on the main thread.
///
/// A successful binding stores the answer's player id, device id, avatar,
/// name and login token (and its "secret", the backend's player secret,
/// when given), marks the account bound, and tells the caller whether the
/// player id changed. Only the latest binding is answered: a new
/// RequestBindAccount replaces the pending callbacks, and the answer to the
/// earlier request is then ignored (it neither stores nor calls back).
class BindAccountHelper {
public:
    static constexpr const char* LOGIN_PATH = "/v4/games/services/login";
    static constexpr const char* LOGOUT_PATH = "/v4/games/services/logout";

    static BindAccountHelper& Instance();

    /// Sends `body` as compact JSON.
    void RequestBindAccount(const AuthInfoBody& body, OnLoginFailedEvent onLoginFailed,
                            OnLoginSuccessEvent onLoginSuccess);
    /// Posts a ready JSON text to LOGIN_PATH. A 200 whose body is not the
    /// expected player record stores nothing and fails with the reason.
    void RequestBindAccount(std::string body, OnLoginFailedEvent onLoginFailed, OnLoginSuccessEvent onLoginSuccess);
    /// Posts {"playerId","deviceId","loginToken"} from stored settings. On
    /// 200 the account is marked unbound and the avatar cleared; identity and
    /// token stay. `callback` (may be empty) gets true only for 200.
    void Logout(OnLogoutFinishedEvent callback);

    /// The pending binding's callbacks; cleared once one was called.
    OnLoginFailedEvent onLoginFailed;
    OnLoginSuccessEvent onLoginSuccess;

    /// Event-style access to the pending callbacks: Add runs `handler` after
    /// the ones already set; Remove drops them all.
    void AddOnLoginFailed(OnLoginFailedEvent handler);
    void RemoveOnLoginFailed() { onLoginFailed = nullptr; }
    void AddOnLoginSuccess(OnLoginSuccessEvent handler);
    void RemoveOnLoginSuccess() { onLoginSuccess = nullptr; }

    /// The log-out completion both helpers share: marks cleared on success,
    /// then `callback` (when set) with the outcome.
    static void FinishLogout(long statusCode, const std::string& message, const OnLogoutFinishedEvent& callback);

private:
    BindAccountHelper() = default;
    void FinishBinding(std::uint64_t binding, long statusCode, const std::string& message, const std::string& data);

    static std::mutex instanceLock;
    std::uint64_t latestBinding = 0;
};

}  // namespace ZendrikSDK::SocialPlatforms
