#pragma once
#include <functional>
#include <string>

namespace ZendrikSDK::SocialPlatforms {

/// Binding succeeded; `needReloadData` is true when the stored player id changed.
using OnLoginSuccessEvent = std::function<void(bool needReloadData)>;
/// Binding failed with the client's message ("" for an HTTP error status).
using OnLoginFailedEvent = std::function<void(std::string message)>;
/// Log-out ended; true only for status 200.
using OnLogoutFinishedEvent = std::function<void(bool success)>;

}  // namespace ZendrikSDK::SocialPlatforms
