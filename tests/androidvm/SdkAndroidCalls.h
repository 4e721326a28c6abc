#pragma once
#include <optional>
#include <string>

namespace AndroidVmTest {

/// The bridge calls of two SDK paths that only run on Android, made the way
/// their callers make them: ZendrikSDK::DeviceId's plugin read and the app's
/// Google Play services query (app/AppRunner.cpp).
class SdkAndroidCalls {
public:
    static std::optional<std::string> DeviceId();
    static std::optional<int> PlayServicesCode();
};

}  // namespace AndroidVmTest
