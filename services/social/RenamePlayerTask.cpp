/*
 * Posts a new name for the stored player and reports the outcome through one of two callbacks.
 * Handlers must be added before Rename, which moves them into the request and leaves the task
 * empty.
 */
#include "services/social/RenamePlayerTask.h"

#include <nlohmann/json.hpp>

#include "services/network/RestClient.h"
#include "services/prefs/CorvanePlayerPrefs.h"
#include "services/social/LoginCallbackChain.h"

namespace ZendrikSDK::SocialPlatforms {

RenamePlayerTask::RenamePlayerTask(OnRenamePlayerFailed failed, OnRenamePlayerSuccess success)
    : onRenamePlayerFailed(std::move(failed)), onRenamePlayerSuccess(std::move(success)) {}

void RenamePlayerTask::Rename(const std::string& newName) {
    nlohmann::ordered_json body;
    body["playerId"] = CorvanePlayerPrefs::PlayerId();
    // The `replace` handler in the dump below turns invalid UTF-8 in the name into a replacement
    // character; the default would throw.
    body["name"] = newName;
    // Both callbacks travel with the request and are dropped after the one call.
    Network::RestClient::SendPostRequest(
        PATH, body.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace),
        [failed = std::move(onRenamePlayerFailed), success = std::move(onRenamePlayerSuccess)](
            long statusCode, std::string message, std::string) mutable {
            // A 200 with a message is a transfer that failed after the status line, so it counts
            // as failure.
            if (statusCode == 200 && message.empty()) {
                if (success) success();
            } else if (failed) {
                failed(std::move(message));
            }
            failed = nullptr;
            success = nullptr;
        });
    // A moved-from std::function has an unspecified value, so both are emptied explicitly; a
    // second Rename would send without callbacks.
    onRenamePlayerFailed = nullptr;
    onRenamePlayerSuccess = nullptr;
}

void RenamePlayerTask::AddOnRenamePlayerFailed(OnRenamePlayerFailed handler) {
    onRenamePlayerFailed = LoginCallbackChain::Then(std::move(onRenamePlayerFailed), std::move(handler));
}

void RenamePlayerTask::AddOnRenamePlayerSuccess(OnRenamePlayerSuccess handler) {
    onRenamePlayerSuccess = LoginCallbackChain::Then(std::move(onRenamePlayerSuccess), std::move(handler));
}

}  // namespace ZendrikSDK::SocialPlatforms
