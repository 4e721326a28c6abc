#pragma once
#include <optional>
#include <string>

#include "services/social/AuthPlatform.h"

namespace ZendrikSDK::SocialPlatforms {

/// The credentials of an outside account sent to bind it. Texts may be
/// null (nullopt); they are written as "".
struct AuthInfoBody {
    /// The provider: AuthSourceOf(AuthPlatform) gives the backend's name for each.
    std::optional<std::string> authSource;
    /// The account's id at the provider.
    std::optional<std::string> authId;
    /// The provider's access token.
    std::optional<std::string> authToken;
    /// Display name.
    std::optional<std::string> name;
    /// The current stored player id.
    int playerId = -1;
    /// The stored backend device id.
    std::optional<std::string> deviceId;
    /// The stored advertising identifier.
    std::optional<std::string> advertisingId;

    /// Compact JSON, members in the order above.
    std::string ToJson() const;

    /// A body for `platform`'s account with the stored player id, device id
    /// and advertising id filled in.
    static AuthInfoBody ForStoredPlayer(AuthPlatform platform, std::optional<std::string> authId,
                                        std::optional<std::string> authToken, std::optional<std::string> name);

    /// The authSource text of each provider: "google", "facebook", "apple".
    static const char* AuthSourceOf(AuthPlatform platform);
};

}  // namespace ZendrikSDK::SocialPlatforms
