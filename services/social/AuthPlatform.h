#pragma once

namespace ZendrikSDK::SocialPlatforms {

/// The account providers of the SDK.
enum class AuthPlatform { google = 0, facebook = 1, apple = 2 };

}  // namespace ZendrikSDK::SocialPlatforms
