#include "services/prefs/CorvanePlayerPrefs.h"

#include <atomic>

#include "engine/log/Debug.h"
#include "engine/settings/PlayerPrefs.h"
#include "services/prefs/SDKPlayerPrefs.h"
#include "services/prefs/SecretCipher.h"

namespace ZendrikSDK {
namespace {

using Engine::PlayerPrefs;

std::atomic<int> cachedPlayerId{CorvanePlayerPrefs::NO_PLAYER_ID};

std::optional<std::string> NullableString(const char* key) {
    if (!PlayerPrefs::HasKey(key)) return std::nullopt;
    return PlayerPrefs::GetString(key, "");
}

bool Flag(const char* key) { return PlayerPrefs::GetInt(key, 0) == 1; }
void Flag(const char* key, bool value) { PlayerPrefs::SetInt(key, value ? 1 : 0); }

}  // namespace

int CorvanePlayerPrefs::PlayerId() {
    int id = cachedPlayerId.load();
    if (id == NO_PLAYER_ID) {
        id = PlayerPrefs::GetInt(PLAYER_ID_KEY, NO_PLAYER_ID);
        cachedPlayerId.store(id);
    }
    return id;
}

void CorvanePlayerPrefs::PlayerId(int value) {
    cachedPlayerId.store(value);
    PlayerPrefs::SetInt(PLAYER_ID_KEY, value);
}

void CorvanePlayerPrefs::ForgetCachedPlayerId() { cachedPlayerId.store(NO_PLAYER_ID); }

std::optional<std::string> CorvanePlayerPrefs::PlayerName() { return NullableString(PLAYER_NAME_KEY); }
void CorvanePlayerPrefs::PlayerName(std::string_view value) { PlayerPrefs::SetString(PLAYER_NAME_KEY, value); }

std::string CorvanePlayerPrefs::DeviceId() { return PlayerPrefs::GetString(DEVICE_ID_KEY, ""); }
void CorvanePlayerPrefs::DeviceId(std::string_view value) { PlayerPrefs::SetString(DEVICE_ID_KEY, value); }

std::optional<std::string> CorvanePlayerPrefs::AdvertisingId() { return NullableString(ADVERTISING_ID_KEY); }
void CorvanePlayerPrefs::AdvertisingId(std::string_view value) { PlayerPrefs::SetString(ADVERTISING_ID_KEY, value); }

bool CorvanePlayerPrefs::FacebookLoggedIn() { return Flag(FACEBOOK_LOGGED_IN_KEY); }
void CorvanePlayerPrefs::FacebookLoggedIn(bool value) { Flag(FACEBOOK_LOGGED_IN_KEY, value); }

std::string CorvanePlayerPrefs::AvatarUrl() { return PlayerPrefs::GetString(AVATAR_URL_KEY, ""); }
void CorvanePlayerPrefs::AvatarUrl(std::string_view value) { PlayerPrefs::SetString(AVATAR_URL_KEY, value); }

namespace {

std::string OpenSealed(const char* key, const char* what) {
    const std::string stored = PlayerPrefs::GetString(key, "");
    if (stored.empty()) return "";
    if (auto plain = SecretCipher::Open(stored, key)) return *plain;
    Engine::Debug::LogWarning(std::string("CorvanePlayerPrefs: stored ") + what + " cannot be read; treating it as empty");
    return "";
}

void StoreSealed(const char* key, std::string_view value, const char* what) {
    // An empty value carries no secret.
    if (value.empty()) {
        PlayerPrefs::SetString(key, "");
        return;
    }
    if (auto sealed = SecretCipher::Seal(value, key)) {
        PlayerPrefs::SetString(key, *sealed);
        return;
    }
    // Never fall back to storing it in the clear; also drop any older value
    // so a stale one is not used.
    Engine::Debug::LogError(std::string("CorvanePlayerPrefs: ") + what + " could not be sealed and is not stored");
    PlayerPrefs::SetString(key, "");
}

}  // namespace

std::string CorvanePlayerPrefs::LoginToken() { return OpenSealed(LOGIN_TOKEN_KEY, "login token"); }
void CorvanePlayerPrefs::LoginToken(std::string_view value) { StoreSealed(LOGIN_TOKEN_KEY, value, "login token"); }

std::string CorvanePlayerPrefs::PlayerSecret() { return OpenSealed(PLAYER_SECRET_KEY, "player secret"); }
void CorvanePlayerPrefs::PlayerSecret(std::string_view value) { StoreSealed(PLAYER_SECRET_KEY, value, "player secret"); }

DateTime CorvanePlayerPrefs::FirstOpen() { return SDKPlayerPrefs::GetDateTime(FIRST_OPEN_KEY, DateTime::MinValue()); }
void CorvanePlayerPrefs::FirstOpen(const DateTime& value) { SDKPlayerPrefs::SetDateTime(FIRST_OPEN_KEY, value); }

std::string CorvanePlayerPrefs::CampaignSource() { return PlayerPrefs::GetString(CAMPAIGN_SOURCE_KEY, DEFAULT_SOURCE); }
void CorvanePlayerPrefs::CampaignSource(std::string_view value) { PlayerPrefs::SetString(CAMPAIGN_SOURCE_KEY, value); }

std::string CorvanePlayerPrefs::NetworkSource() { return PlayerPrefs::GetString(NETWORK_SOURCE_KEY, DEFAULT_SOURCE); }
void CorvanePlayerPrefs::NetworkSource(std::string_view value) { PlayerPrefs::SetString(NETWORK_SOURCE_KEY, value); }

std::string CorvanePlayerPrefs::ReferralDynamicLink() { return PlayerPrefs::GetString(REFERRAL_DYNAMIC_LINK_KEY, ""); }
void CorvanePlayerPrefs::ReferralDynamicLink(std::string_view value) {
    PlayerPrefs::SetString(REFERRAL_DYNAMIC_LINK_KEY, value);
}

bool CorvanePlayerPrefs::ReferralEventConfigured() { return Flag(REFERRAL_EVENT_CONFIGURED_KEY); }
void CorvanePlayerPrefs::ReferralEventConfigured(bool value) { Flag(REFERRAL_EVENT_CONFIGURED_KEY, value); }

bool CorvanePlayerPrefs::ReferralReported() { return Flag(REFERRAL_REPORTED_KEY); }
void CorvanePlayerPrefs::ReferralReported(bool value) { Flag(REFERRAL_REPORTED_KEY, value); }

bool CorvanePlayerPrefs::FcmTokenReported() { return Flag(FCM_TOKEN_REPORTED_KEY); }
void CorvanePlayerPrefs::FcmTokenReported(bool value) { Flag(FCM_TOKEN_REPORTED_KEY, value); }

std::string CorvanePlayerPrefs::FcmToken() { return PlayerPrefs::GetString(FCM_TOKEN_KEY, ""); }
void CorvanePlayerPrefs::FcmToken(std::string_view value) { PlayerPrefs::SetString(FCM_TOKEN_KEY, value); }

}  // namespace ZendrikSDK
