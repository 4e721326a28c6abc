#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "services/prefs/DateTime.h"

namespace ZendrikSDK {

/// The SDK's stored identity, account-binding and attribution keys, one typed
/// property each. A property's read is `Name()`, its write `Name(value)`; a
/// read gives the stored value, or the value for an absent key below; a write
/// stores at once. Flags are the integers 1 / 0, true only for exactly 1.
///
/// The login token is sealed (SecretCipher) before it is stored; its read
/// gives the plain token, or "" when the stored value does not open.
///
/// The backend's player secret is sealed the same way under its own key.
///
/// PlayerId is also cached for the process: a read consults stored settings
/// while the cache is -1, so an id stored by another path is seen at the next
/// read; a write sets both. Main thread (the cache itself is atomic).
class CorvanePlayerPrefs {
public:
    static constexpr const char* PLAYER_ID_KEY = "corvane_player_id";
    static constexpr const char* PLAYER_NAME_KEY = "corvane_player_name";
    static constexpr const char* DEVICE_ID_KEY = "corvane_device_id";
    static constexpr const char* ADVERTISING_ID_KEY = "corvane_advertising_id";
    static constexpr const char* FACEBOOK_LOGGED_IN_KEY = "corvane_fb_logged_in";
    static constexpr const char* AVATAR_URL_KEY = "corvane_avatar_url";
    static constexpr const char* LOGIN_TOKEN_KEY = "login_token";
    /// The backend's per-player secret, sent as a bearer token (sealed).
    static constexpr const char* PLAYER_SECRET_KEY = "corvane_player_secret";
    static constexpr const char* FIRST_OPEN_KEY = "corvane_first_open";
    static constexpr const char* CAMPAIGN_SOURCE_KEY = "from_campaign_source";
    static constexpr const char* NETWORK_SOURCE_KEY = "from_network_source";
    static constexpr const char* REFERRAL_DYNAMIC_LINK_KEY = "corvane_referral_dynamic_link";
    static constexpr const char* REFERRAL_EVENT_CONFIGURED_KEY = "corvane_referral_event_configured";
    static constexpr const char* REFERRAL_REPORTED_KEY = "corvane_referral_reported";
    static constexpr const char* FCM_TOKEN_REPORTED_KEY = "corvane_fcm_token_reported";
    static constexpr const char* FCM_TOKEN_KEY = "corvane_fcm_token";

    /// Player id of an install that is not registered yet.
    static constexpr int NO_PLAYER_ID = -1;
    /// Install source before attribution says otherwise.
    static constexpr const char* DEFAULT_SOURCE = "Default";

    static int PlayerId();
    static void PlayerId(int value);
    /// nullopt when absent.
    static std::optional<std::string> PlayerName();
    static void PlayerName(std::string_view value);
    static std::string DeviceId();
    static void DeviceId(std::string_view value);
    /// nullopt when absent.
    static std::optional<std::string> AdvertisingId();
    static void AdvertisingId(std::string_view value);
    /// Removes the stored identifier (the player refused sharing it).
    static void ForgetAdvertisingId();
    static bool FacebookLoggedIn();
    static void FacebookLoggedIn(bool value);
    static std::string AvatarUrl();
    static void AvatarUrl(std::string_view value);
    static std::string LoginToken();
    /// Stores the token sealed; when it cannot be sealed nothing secret is
    /// stored (the key then holds "") and an error is logged.
    static void LoginToken(std::string_view value);
    /// The backend's player secret; "" when none is known or the stored value
    /// does not open. Sealed like the login token, under its own key.
    static std::string PlayerSecret();
    /// Stores the secret sealed; "" forgets it. When it cannot be sealed
    /// nothing secret is stored (the key then holds "") and an error is logged.
    static void PlayerSecret(std::string_view value);
    /// DateTime::MinValue() when absent, empty or not a valid date-time.
    static DateTime FirstOpen();
    static void FirstOpen(const DateTime& value);
    static std::string CampaignSource();
    static void CampaignSource(std::string_view value);
    static std::string NetworkSource();
    static void NetworkSource(std::string_view value);
    static std::string ReferralDynamicLink();
    static void ReferralDynamicLink(std::string_view value);
    static bool ReferralEventConfigured();
    static void ReferralEventConfigured(bool value);
    static bool ReferralReported();
    static void ReferralReported(bool value);
    static bool FcmTokenReported();
    static void FcmTokenReported(bool value);
    static std::string FcmToken();
    static void FcmToken(std::string_view value);

    /// Resets the cached player id to -1 (stored settings were replaced
    /// wholesale, e.g. between tests); the next read consults them again.
    static void ForgetCachedPlayerId();
};

}  // namespace ZendrikSDK
