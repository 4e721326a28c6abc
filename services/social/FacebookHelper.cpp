/*
 * Keeps log-in callbacks for the social network and tells the backend about a log-out. Login and
 * the Add methods only change the two stored callbacks, and nothing here calls them. Logout posts
 * the stored identity and leaves the outcome to BindAccountHelper::FinishLogout, so both helpers
 * clear the same stored marks.
 */
#include "services/social/FacebookHelper.h"

#include <atomic>
#include <nlohmann/json.hpp>

#include "services/network/RestClient.h"
#include "services/prefs/CorvanePlayerPrefs.h"
#include "services/social/BindAccountHelper.h"
#include "services/social/LoginCallbackChain.h"

namespace ZendrikSDK::SocialPlatforms {
namespace {

std::atomic<FacebookHelper*> facebookInstance{nullptr};

}  // namespace

// Guards only the creation of the instance; the callbacks are not covered by it and rely on
// main-thread use.
std::mutex FacebookHelper::instanceLock;

FacebookHelper& FacebookHelper::Instance() {
    FacebookHelper* current = facebookInstance.load(std::memory_order_acquire);
    if (current == nullptr) {
        std::lock_guard lock(instanceLock);
        current = facebookInstance.load(std::memory_order_relaxed);
        if (current == nullptr) {
            current = new FacebookHelper();  // lives for the process
            facebookInstance.store(current, std::memory_order_release);
        }
    }
    return *current;
}

// Passing empty functions clears whatever was kept before, including handlers chained through the
// Add methods.
void FacebookHelper::Login(OnLoginFailedEvent failed, OnLoginSuccessEvent success) {
    onLoginFailed = std::move(failed);
    onLoginSuccess = std::move(success);
}

void FacebookHelper::Logout(OnLogoutFinishedEvent callback) {
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    // Both values are read when the call is made, so the request names the player of that moment
    // even if settings change before the answer. Unlike BindAccountHelper::Logout, no login token
    // is sent.
    body["playerId"] = CorvanePlayerPrefs::PlayerId();
    body["deviceId"] = CorvanePlayerPrefs::DeviceId();
    Network::RestClient::SendPostRequest(
        LOGOUT_PATH, body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace),
        [callback = std::move(callback)](long statusCode, std::string message, std::string) {
            BindAccountHelper::FinishLogout(statusCode, message, callback);
        });
}

// Login replaces both callbacks, so a handler added before it is lost.
void FacebookHelper::AddOnLoginFailed(OnLoginFailedEvent handler) {
    onLoginFailed = LoginCallbackChain::Then(std::move(onLoginFailed), std::move(handler));
}

void FacebookHelper::AddOnLoginSuccess(OnLoginSuccessEvent handler) {
    onLoginSuccess = LoginCallbackChain::Then(std::move(onLoginSuccess), std::move(handler));
}

}  // namespace ZendrikSDK::SocialPlatforms
