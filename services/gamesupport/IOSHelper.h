#pragma once
#include <functional>
#include <string>

namespace ZendrikSDK::GameSupport {

/// The iOS side's callback declarations; no operation is offered here.
class IOSHelper {
public:
    using DCReceivedCallback = std::function<void(int status, std::string token)>;

    static inline std::function<void(int, std::string)> dcCallback;
};

}  // namespace ZendrikSDK::GameSupport
