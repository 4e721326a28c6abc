#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace ZendrikSDK::SocialPlatforms {

/// The failure and success callbacks of one request. Exactly one of them is
/// called, at most once: the first Fail or Succeed takes both out, later ones
/// do nothing. A callback that is not set is skipped. Shared by the request's
/// completion, so a task may be dropped while its request is in flight.
template <class Failed, class Success>
class PendingCallbacks {
public:
    PendingCallbacks(Failed failed, Success success) : failed(std::move(failed)), success(std::move(success)) {}

    static std::shared_ptr<PendingCallbacks> Make(Failed failed, Success success) {
        return std::make_shared<PendingCallbacks>(std::move(failed), std::move(success));
    }

    void Fail(const std::string& message) {
        Failed call = std::exchange(failed, nullptr);
        success = nullptr;
        if (call) call(message);
    }

    template <class... Args>
    void Succeed(Args&&... args) {
        Success call = std::exchange(success, nullptr);
        failed = nullptr;
        if (call) call(std::forward<Args>(args)...);
    }

private:
    Failed failed;
    Success success;
};

}  // namespace ZendrikSDK::SocialPlatforms
