#pragma once

/// Key names of the advertising settings: RC_ names are remote-config keys,
/// PREF_ names stored-settings keys.
class StringConstants {
public:
    static constexpr const char* RC_NETWORK_CONFIG = "ads_config";
    static constexpr const char* RC_CHECK_INTERNET_CONNECT = "check_level_internet_connect";
    static constexpr const char* PREF_INTERSTITIAL_LAST_SHOWN = "interstitial_last_shown";
    static constexpr const char* PREF_REWARDED_LAST_SHOWN = "rewarded_last_shown";
    static constexpr const char* PREF_CAN_SHOW_INTER_FROM_FIST_OPEN = "interstitial_can_show_from_install";
    static constexpr const char* RC_ENABLE_SERVER_ANALYTICS = "enable_server_analytics";
    static constexpr const char* RC_ENABLE_SPLASH_ADS = "enable_splash_ads";
};
