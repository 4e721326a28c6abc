#pragma once
#include <functional>
#include <utility>

namespace ZendrikSDK::SocialPlatforms {

/// Joins two callbacks of one kind into one that runs both, first then second
/// (either may be empty).
class LoginCallbackChain {
public:
    template <class... Args>
    static std::function<void(Args...)> Then(std::function<void(Args...)> first, std::function<void(Args...)> second) {
        if (!first) return second;
        if (!second) return first;
        return [first = std::move(first), second = std::move(second)](Args... args) {
            first(args...);
            second(args...);
        };
    }
};

}  // namespace ZendrikSDK::SocialPlatforms
