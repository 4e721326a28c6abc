/*
 * Trades an outside account's credentials for a backend player record and stores that record as
 * the current identity. RequestBindAccount keeps the callbacks, numbers the request and posts it;
 * FinishBinding drops outdated answers, checks the record in full, stores it and only then
 * reports. Logout is a separate exchange whose completion, FinishLogout, uses no instance state
 * and therefore also serves FacebookHelper.
 */
#include "services/social/BindAccountHelper.h"

#include <atomic>
#include <nlohmann/json.hpp>

#include "engine/log/Debug.h"
#include "services/network/RestClient.h"
#include "services/prefs/CorvanePlayerPrefs.h"
#include "services/social/JsonMember.h"
#include "services/social/LeaderboardRequest.h"
#include "services/social/LoginCallbackChain.h"
#include "services/social/ReplyJson.h"

namespace ZendrikSDK::SocialPlatforms {
namespace {

using Engine::Debug;

std::atomic<BindAccountHelper*> instance{nullptr};

// The player record of a log-in answer, read in full before anything is stored.
struct LoginAnswer {
    int playerId = CorvanePlayerPrefs::NO_PLAYER_ID;
    std::string deviceId;
    std::string avatarUrl;
    std::string name;
    std::string loginToken;
    std::string secret;
};

// Fills `answer` member by member and returns false with the reason in `error`. On failure
// `answer` may be partly filled, so callers must not use it then.
bool ReadLoginAnswer(const std::string& data, LoginAnswer& answer, std::string& error) {
    const auto json = ReplyJson::Parse(data, error);
    if (!json) return false;
    // Valid JSON of another kind is refused here, before members are looked up: the text [] gives
    // "the answer is not an object but array".
    if (!json->is_object()) {
        error = std::string("the answer is not an object but ") + json->type_name();
        return false;
    }
    // The || chain stops at the first member that fails, so `error` describes that one and later
    // members are not read.
    if (!JsonMember::Int32(*json, "playerId", "response", true, answer.playerId, error) ||
        !JsonMember::Text(*json, "deviceId", "response", true, answer.deviceId, error) ||
        !JsonMember::Text(*json, "avatarUrl", "response", false, answer.avatarUrl, error) ||
        !JsonMember::Text(*json, "name", "response", false, answer.name, error) ||
        !JsonMember::Text(*json, "loginToken", "response", true, answer.loginToken, error) ||
        !JsonMember::Text(*json, "secret", "response", false, answer.secret, error)) {
        return false;
    }
    // Zero passes; -1 is refused although it is a well-formed integer.
    if (answer.playerId < 0) {
        error = "response.playerId is not a player id";
        return false;
    }
    return true;
}

}  // namespace

std::mutex BindAccountHelper::instanceLock;

// Double-checked creation: the acquire load pairs with the release store, so a thread that sees
// the pointer also sees the finished object. The second load can be relaxed because the mutex
// already orders it after another thread's store.
BindAccountHelper& BindAccountHelper::Instance() {
    BindAccountHelper* current = instance.load(std::memory_order_acquire);
    if (current == nullptr) {
        std::lock_guard lock(instanceLock);
        current = instance.load(std::memory_order_relaxed);
        if (current == nullptr) {
            current = new BindAccountHelper();  // lives for the process
            instance.store(current, std::memory_order_release);
        }
    }
    return *current;
}

void BindAccountHelper::RequestBindAccount(const AuthInfoBody& body, OnLoginFailedEvent failed,
                                           OnLoginSuccessEvent success) {
    RequestBindAccount(body.ToJson(), std::move(failed), std::move(success));
}

void BindAccountHelper::RequestBindAccount(std::string body, OnLoginFailedEvent failed, OnLoginSuccessEvent success) {
    onLoginFailed = std::move(failed);
    onLoginSuccess = std::move(success);
    // Each request gets its own number, captured by value in the completion. If request 1 is still
    // open when request 2 starts, latestBinding is 2 and the answer carrying 1 is discarded.
    // Capturing `this` works because the instance is never deleted.
    const std::uint64_t binding = ++latestBinding;
    Network::RestClient::SendPostRequest(LOGIN_PATH, std::move(body),
                                         [this, binding](long statusCode, std::string message, std::string data) {
                                             FinishBinding(binding, statusCode, message, data);
                                         });
}

void BindAccountHelper::FinishBinding(std::uint64_t binding, long statusCode, const std::string& message,
                                      const std::string& data) {
    Debug::Log("BindAccountHelper login status code: " + std::to_string(statusCode));
    if (binding != latestBinding) {
        Debug::LogWarning("BindAccountHelper: answer to a replaced binding ignored");
        return;
    }
    // Both callbacks are taken out before either runs. A callback may thus start a new binding,
    // and the handlers it sets are not wiped when this method goes on.
    OnLoginFailedEvent failed = std::exchange(onLoginFailed, nullptr);
    OnLoginSuccessEvent success = std::exchange(onLoginSuccess, nullptr);

    if (!LeaderboardRequest::Succeeded(statusCode, message)) {
        if (failed) failed(message);
        return;
    }
    LoginAnswer answer;
    std::string error;
    // The whole record is read before the first setting is written, so a bad member cannot leave a
    // mix of old and new identity.
    if (!ReadLoginAnswer(data, answer, error)) {
        Debug::LogWarning("BindAccountHelper: unreadable log-in answer, nothing stored: " + error);
        if (failed) failed("unreadable log-in answer: " + error);
        return;
    }

    // Must be read before the next line overwrites it, or the comparison at the end would always
    // find equal ids. Stored 12 and answered 40 reports true; 12 and 12 reports false.
    const int previousPlayerId = CorvanePlayerPrefs::PlayerId();
    CorvanePlayerPrefs::PlayerId(answer.playerId);
    CorvanePlayerPrefs::DeviceId(answer.deviceId);
    CorvanePlayerPrefs::AvatarUrl(answer.avatarUrl);
    CorvanePlayerPrefs::PlayerName(answer.name);
    CorvanePlayerPrefs::LoginToken(answer.loginToken);
    // Later requests must prove the player this answer is about.
    if (!answer.secret.empty()) CorvanePlayerPrefs::PlayerSecret(answer.secret);
    // Set whichever provider was bound, since nothing here looks at authSource.
    CorvanePlayerPrefs::FacebookLoggedIn(true);

    // Runs last, so the callback already reads the new identity from stored settings.
    if (success) success(previousPlayerId != answer.playerId);
}

void BindAccountHelper::Logout(OnLogoutFinishedEvent callback) {
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["playerId"] = CorvanePlayerPrefs::PlayerId();
    body["deviceId"] = CorvanePlayerPrefs::DeviceId();
    body["loginToken"] = CorvanePlayerPrefs::LoginToken();
    Network::RestClient::SendPostRequest(
        LOGOUT_PATH, body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace),
        [callback = std::move(callback)](long statusCode, std::string message, std::string) {
            Debug::Log("BindAccountHelper logout status code: " + std::to_string(statusCode));
            FinishLogout(statusCode, message, callback);
        });
}

// A failed log-out leaves the stored marks as they were. On success they are cleared before the
// callback runs, so it sees the unbound state.
void BindAccountHelper::FinishLogout(long statusCode, const std::string& message,
                                     const OnLogoutFinishedEvent& callback) {
    const bool success = LeaderboardRequest::Succeeded(statusCode, message);
    if (success) {
        CorvanePlayerPrefs::FacebookLoggedIn(false);
        CorvanePlayerPrefs::AvatarUrl("");
    }
    if (callback) callback(success);
}

// Add handlers after RequestBindAccount, not before: that call assigns both callbacks and so
// replaces whatever was chained earlier.
void BindAccountHelper::AddOnLoginFailed(OnLoginFailedEvent handler) {
    onLoginFailed = LoginCallbackChain::Then(std::move(onLoginFailed), std::move(handler));
}

void BindAccountHelper::AddOnLoginSuccess(OnLoginSuccessEvent handler) {
    onLoginSuccess = LoginCallbackChain::Then(std::move(onLoginSuccess), std::move(handler));
}

}  // namespace ZendrikSDK::SocialPlatforms
