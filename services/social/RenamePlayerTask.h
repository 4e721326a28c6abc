#pragma once
#include <functional>
#include <string>

namespace ZendrikSDK::SocialPlatforms {

using OnRenamePlayerFailed = std::function<void(std::string message)>;
using OnRenamePlayerSuccess = std::function<void()>;

/// One rename: POST "/v3/games/players/name" with the stored player id and
/// the new name. Status 200 calls the success callback, anything else the
/// failure callback with the client's message; each at most once. The new
/// name is not stored here. Main thread.
class RenamePlayerTask {
public:
    static constexpr const char* PATH = "/v3/games/players/name";

    RenamePlayerTask(OnRenamePlayerFailed onRenamePlayerFailed, OnRenamePlayerSuccess onRenamePlayerSuccess);

    void Rename(const std::string& newName);

    /// Add a handler behind the ones already there (all run, in order of
    /// adding); Remove drops every handler of that callback. Changes after
    /// Rename do not reach the request already sent.
    void AddOnRenamePlayerFailed(OnRenamePlayerFailed handler);
    void RemoveOnRenamePlayerFailed() { onRenamePlayerFailed = nullptr; }
    void AddOnRenamePlayerSuccess(OnRenamePlayerSuccess handler);
    void RemoveOnRenamePlayerSuccess() { onRenamePlayerSuccess = nullptr; }

private:
    OnRenamePlayerFailed onRenamePlayerFailed;
    OnRenamePlayerSuccess onRenamePlayerSuccess;
};

}  // namespace ZendrikSDK::SocialPlatforms
