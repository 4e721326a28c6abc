/*
 * Maps the SDK's typed properties onto stored settings. Most accessors pass straight to a constant
 * that pairs a key with its value for an absent key, so keys and defaults sit in one table. The
 * player id goes through a process-wide cache first. The login token and player secret go through
 * SecretCipher in both directions, and a secret that cannot be opened or sealed ends as an empty
 * string rather than an error to the caller.
 */
#include "services/prefs/CorvanePlayerPrefs.h"

#include <atomic>

#include "engine/log/Debug.h"
#include "engine/settings/PlayerPrefs.h"
#include "services/prefs/SecretCipher.h"
#include "services/prefs/StoredKey.h"

namespace ZendrikSDK {
namespace {

using Engine::PlayerPrefs;

// Starts at NO_PLAYER_ID, which doubles as "nothing cached", so the first read goes to stored
// settings.
std::atomic<int> cachedPlayerId{CorvanePlayerPrefs::NO_PLAYER_ID};

using Text = StoredKey<std::string>;
using NullableText = StoredKey<std::optional<std::string>>;
using Flag = StoredKey<bool>;

// The stored form of each property; the player id adds its cache, and the
// sealed login token and player secret are stored apart below.
constexpr StoredKey<int> PLAYER_ID{CorvanePlayerPrefs::PLAYER_ID_KEY, CorvanePlayerPrefs::NO_PLAYER_ID};
// The nullopt default lets a caller tell a name that was never stored from one that was.
constexpr NullableText PLAYER_NAME{CorvanePlayerPrefs::PLAYER_NAME_KEY, std::nullopt};
constexpr Text DEVICE_ID{CorvanePlayerPrefs::DEVICE_ID_KEY, ""};
constexpr NullableText ADVERTISING_ID{CorvanePlayerPrefs::ADVERTISING_ID_KEY, std::nullopt};
constexpr Flag FACEBOOK_LOGGED_IN{CorvanePlayerPrefs::FACEBOOK_LOGGED_IN_KEY, false};
constexpr Text AVATAR_URL{CorvanePlayerPrefs::AVATAR_URL_KEY, ""};
constexpr StoredKey<DateTime> FIRST_OPEN{CorvanePlayerPrefs::FIRST_OPEN_KEY, DateTime::MinValue()};
constexpr Text CAMPAIGN_SOURCE{CorvanePlayerPrefs::CAMPAIGN_SOURCE_KEY, CorvanePlayerPrefs::DEFAULT_SOURCE};
constexpr Text NETWORK_SOURCE{CorvanePlayerPrefs::NETWORK_SOURCE_KEY, CorvanePlayerPrefs::DEFAULT_SOURCE};
constexpr Text REFERRAL_DYNAMIC_LINK{CorvanePlayerPrefs::REFERRAL_DYNAMIC_LINK_KEY, ""};
constexpr Flag REFERRAL_EVENT_CONFIGURED{CorvanePlayerPrefs::REFERRAL_EVENT_CONFIGURED_KEY, false};
constexpr Flag REFERRAL_REPORTED{CorvanePlayerPrefs::REFERRAL_REPORTED_KEY, false};
constexpr Flag FCM_TOKEN_REPORTED{CorvanePlayerPrefs::FCM_TOKEN_REPORTED_KEY, false};
constexpr Text FCM_TOKEN{CorvanePlayerPrefs::FCM_TOKEN_KEY, ""};

}  // namespace

// An unregistered install reads stored settings on each call, because caching -1 leaves the cache
// unset. Once an id such as 42 is loaded, later reads return it without looking at storage, so a
// direct write to PLAYER_ID_KEY stays unseen until ForgetCachedPlayerId().
int CorvanePlayerPrefs::PlayerId() {
    int id = cachedPlayerId.load();
    if (id == NO_PLAYER_ID) {
        id = PLAYER_ID.Get();
        cachedPlayerId.store(id);
    }
    return id;
}

// Both copies must change together: with storage alone updated, PlayerId() would keep returning
// the old cached id.
void CorvanePlayerPrefs::PlayerId(int value) {
    cachedPlayerId.store(value);
    PLAYER_ID.Set(value);
}

void CorvanePlayerPrefs::ForgetCachedPlayerId() { cachedPlayerId.store(NO_PLAYER_ID); }

std::optional<std::string> CorvanePlayerPrefs::PlayerName() { return PLAYER_NAME.Get(); }
void CorvanePlayerPrefs::PlayerName(std::string_view value) { PLAYER_NAME.Set(value); }

std::string CorvanePlayerPrefs::DeviceId() { return DEVICE_ID.Get(); }
void CorvanePlayerPrefs::DeviceId(std::string_view value) { DEVICE_ID.Set(value); }

std::optional<std::string> CorvanePlayerPrefs::AdvertisingId() { return ADVERTISING_ID.Get(); }
void CorvanePlayerPrefs::AdvertisingId(std::string_view value) { ADVERTISING_ID.Set(value); }
// Deletes the key instead of storing "", so AdvertisingId() gives nullopt again.
void CorvanePlayerPrefs::ForgetAdvertisingId() { Engine::PlayerPrefs::DeleteKey(ADVERTISING_ID_KEY); }

bool CorvanePlayerPrefs::FacebookLoggedIn() { return FACEBOOK_LOGGED_IN.Get(); }
void CorvanePlayerPrefs::FacebookLoggedIn(bool value) { FACEBOOK_LOGGED_IN.Set(value); }

std::string CorvanePlayerPrefs::AvatarUrl() { return AVATAR_URL.Get(); }
void CorvanePlayerPrefs::AvatarUrl(std::string_view value) { AVATAR_URL.Set(value); }

namespace {

// `key` is both where the text is stored and the associated data it was sealed with, so it must
// match the one given to StoreSealed. `what` is only a label for the log, which never shows the
// secret itself.
std::string OpenSealed(const char* key, const char* what) {
    const std::string stored = PlayerPrefs::GetString(key, "");
    // An absent or cleared secret is a normal state and returns before the cipher, without a
    // warning.
    if (stored.empty()) return "";
    if (auto plain = SecretCipher::Open(stored, key)) return *plain;
    // The unreadable text stays in storage, so each later read warns again until a new value is
    // written.
    Engine::Debug::LogWarning(std::string("CorvanePlayerPrefs: stored ") + what +
                              " cannot be read; treating it as empty");
    return "";
}

void StoreSealed(const char* key, std::string_view value, const char* what) {
    // An empty value carries no secret.
    if (value.empty()) {
        // OpenSealed reads this "" as no secret, which makes writing an empty value the way to
        // forget one.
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

// The key name is part of the seal: after renaming LOGIN_TOKEN_KEY, copying the stored text across
// would not open. It has to be opened under the old name and sealed again under the new one.
std::string CorvanePlayerPrefs::LoginToken() { return OpenSealed(LOGIN_TOKEN_KEY, "login token"); }
void CorvanePlayerPrefs::LoginToken(std::string_view value) { StoreSealed(LOGIN_TOKEN_KEY, value, "login token"); }

std::string CorvanePlayerPrefs::PlayerSecret() { return OpenSealed(PLAYER_SECRET_KEY, "player secret"); }
void CorvanePlayerPrefs::PlayerSecret(std::string_view value) {
    StoreSealed(PLAYER_SECRET_KEY, value, "player secret");
}

// Before the first write this is 0001-01-01, so check for MinValue() before measuring elapsed time
// from it.
DateTime CorvanePlayerPrefs::FirstOpen() { return FIRST_OPEN.Get(); }
void CorvanePlayerPrefs::FirstOpen(const DateTime& value) { FIRST_OPEN.Set(value); }

std::string CorvanePlayerPrefs::CampaignSource() { return CAMPAIGN_SOURCE.Get(); }
void CorvanePlayerPrefs::CampaignSource(std::string_view value) { CAMPAIGN_SOURCE.Set(value); }

std::string CorvanePlayerPrefs::NetworkSource() { return NETWORK_SOURCE.Get(); }
void CorvanePlayerPrefs::NetworkSource(std::string_view value) { NETWORK_SOURCE.Set(value); }

std::string CorvanePlayerPrefs::ReferralDynamicLink() { return REFERRAL_DYNAMIC_LINK.Get(); }
void CorvanePlayerPrefs::ReferralDynamicLink(std::string_view value) { REFERRAL_DYNAMIC_LINK.Set(value); }

bool CorvanePlayerPrefs::ReferralEventConfigured() { return REFERRAL_EVENT_CONFIGURED.Get(); }
void CorvanePlayerPrefs::ReferralEventConfigured(bool value) { REFERRAL_EVENT_CONFIGURED.Set(value); }

bool CorvanePlayerPrefs::ReferralReported() { return REFERRAL_REPORTED.Get(); }
void CorvanePlayerPrefs::ReferralReported(bool value) { REFERRAL_REPORTED.Set(value); }

// This flag is stored apart from the token, and writing a new FcmToken does not reset it. A caller
// that wants the new token reported has to set it to false itself.
bool CorvanePlayerPrefs::FcmTokenReported() { return FCM_TOKEN_REPORTED.Get(); }
void CorvanePlayerPrefs::FcmTokenReported(bool value) { FCM_TOKEN_REPORTED.Set(value); }

std::string CorvanePlayerPrefs::FcmToken() { return FCM_TOKEN.Get(); }
void CorvanePlayerPrefs::FcmToken(std::string_view value) { FCM_TOKEN.Set(value); }

}  // namespace ZendrikSDK
