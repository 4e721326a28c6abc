/*
 * Decides whether each purpose may go ahead, from the player's stored choice and, where none was
 * made, from the consent mode. The mode is worked out anew on each query from the build's mode and
 * the remote setting. Choices are written through StoreChoice, and a change then goes through
 * Changed, which updates the analytics services before telling the handlers. Install applies the
 * current choices at once and has RefreshMode run on the main thread after each remote-config
 * fetch.
 */
#include "services/privacy/Privacy.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "engine/log/Debug.h"
#include "engine/threading/MainThreadDispatcher.h"
#include "platform/analytics/AnalyticsService.h"
#include "platform/analytics/GameAnalyticsService.h"
#include "services/prefs/SDKPlayerPrefs.h"
#include "services/remoteconfig/RemoteConfigManager.h"

namespace ZendrikSDK {

using Engine::Debug;

namespace {
// Decided walks this list, so a purpose missing here would never cause the player to be asked. A
// new purpose also needs its own key in KeyOf.
constexpr ConsentPurpose ALL_PURPOSES[] = {ConsentPurpose::Analytics, ConsentPurpose::PersonalisedAds,
                                           ConsentPurpose::AdvertisingId};

#ifndef GAME_CONSENT_MODE
// Must be a string literal, because CompiledMode joins it to the text of its log message.
#define GAME_CONSENT_MODE "implied"
#endif

// ParseMode leaves `mode` untouched on failure, so without the assignment in the branch a mistyped
// build setting would count as Implied.
ConsentMode CompiledMode() {
    ConsentMode mode = ConsentMode::Implied;
    if (!Privacy::ParseMode(GAME_CONSENT_MODE, mode)) {
        Debug::LogError("Privacy: the build's consent mode \"" GAME_CONSENT_MODE
                        "\" is not implied or required; "
                        "required is used");
        mode = ConsentMode::Required;
    }
    return mode;
}

// Parsed on first use and returned by reference, so SetBuildMode and ResetForTesting can overwrite
// it.
ConsentMode& BuildMode() {
    static ConsentMode mode = CompiledMode();
    return mode;
}

// The mode last reported through OnChanged, so a remote switch is raised once.
std::optional<ConsentMode>& SeenMode() {
    static std::optional<ConsentMode> mode;
    return mode;
}

// The time of a choice sits beside it: "privacy_consent_ads" has its time under
// "privacy_consent_ads_at".
std::string AtKey(const char* key) { return std::string(key) + "_at"; }
}  // namespace

bool Privacy::ParseMode(std::string_view text, ConsentMode& mode) {
    std::string lower(text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char can hold.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower == "implied") {
        mode = ConsentMode::Implied;
        return true;
    }
    if (lower == "required") {
        mode = ConsentMode::Required;
        return true;
    }
    return false;
}

const char* Privacy::ModeName(ConsentMode mode) { return mode == ConsentMode::Required ? "required" : "implied"; }

void Privacy::SetBuildMode(ConsentMode mode) {
    BuildMode() = mode;
    // Noting the resulting mode as seen keeps the next RefreshMode from reporting this switch as a
    // change.
    SeenMode() = Mode();
}

ConsentMode Privacy::Mode() {
    // Returning before the remote setting is read is what keeps a remote "implied" from loosening
    // a required build.
    if (BuildMode() == ConsentMode::Required) return ConsentMode::Required;
    const std::string remote = RemoteConfigManager::GetString(CONSENT_MODE_KEY, "");
    if (remote.empty()) return BuildMode();
    ConsentMode mode = ConsentMode::Implied;
    if (!ParseMode(remote, mode)) {
        // Remote text can have any length, so the log gets at most its first 32 characters.
        Debug::LogWarning("Privacy: remote consentMode \"" + remote.substr(0, 32) +
                          "\" is not implied or required; ignored");
        return BuildMode();
    }
    return mode;
}

void Privacy::RefreshMode() {
    const ConsentMode mode = Mode();
    if (SeenMode() == mode) return;
    const bool first = !SeenMode().has_value();
    SeenMode() = mode;
    if (first) return;
    Debug::Log(std::string("Privacy: consent mode is now ") + ModeName(mode));
    Changed();
}

void Privacy::ApplyToServices() {
    const bool analytics = Allows(ConsentPurpose::Analytics);
    Platform::AnalyticsService::SetAnalyticsCollectionEnabled(analytics);
    Platform::GameAnalyticsService::SetEnabledEventSubmission(analytics);
}

void Privacy::Changed() {
    ApplyToServices();
    OnChanged.Invoke();
}

const char* Privacy::KeyOf(ConsentPurpose purpose) {
    switch (purpose) {
        case ConsentPurpose::Analytics: return ANALYTICS_KEY;
        case ConsentPurpose::PersonalisedAds: return PERSONALISED_ADS_KEY;
        case ConsentPurpose::AdvertisingId: return ADVERTISING_ID_KEY;
    }
    return ANALYTICS_KEY;
}

// The integer is compared with the known values instead of being cast, so a stored 7 logs a
// warning and reads as NotAsked, never as an invalid enum value.
ConsentState Privacy::Stored(ConsentPurpose purpose) {
    const int value = SDKPlayerPrefs::GetInt(KeyOf(purpose), static_cast<int>(ConsentState::NotAsked));
    if (value == static_cast<int>(ConsentState::Granted)) return ConsentState::Granted;
    if (value == static_cast<int>(ConsentState::Refused)) return ConsentState::Refused;
    if (value != static_cast<int>(ConsentState::NotAsked)) {
        Debug::LogWarning(std::string("Privacy: stored ") + KeyOf(purpose) + " " + std::to_string(value) +
                          " is no known choice; the player is asked again");
    }
    return ConsentState::NotAsked;
}

DateTime Privacy::ChosenAt(ConsentPurpose purpose) {
    return SDKPlayerPrefs::GetDateTime(AtKey(KeyOf(purpose)), DateTime::MinValue());
}

bool Privacy::Allows(ConsentPurpose purpose) {
    switch (Stored(purpose)) {
        case ConsentState::Granted: return true;
        case ConsentState::Refused: return false;
        case ConsentState::NotAsked: return Mode() == ConsentMode::Implied;
    }
    return false;
}

bool Privacy::Pending(ConsentPurpose purpose) {
    return Stored(purpose) == ConsentState::NotAsked && Mode() == ConsentMode::Required;
}

// One open choice is enough to make this false: under Required, with analytics and ads chosen but
// the advertising id not, the player still has to be asked.
bool Privacy::Decided() {
    return std::none_of(std::begin(ALL_PURPOSES), std::end(ALL_PURPOSES), [](ConsentPurpose p) { return Pending(p); });
}

bool Privacy::NeedsAsking() { return !Decided(); }

bool Privacy::StoreChoice(ConsentPurpose purpose, ConsentState state) {
    // Compared before the write, which would otherwise hide the difference. The value and time are
    // stored even when the choice is the same, so repeating a choice renews its time without
    // raising OnChanged. A first refusal counts as a change, from NotAsked to Refused.
    const bool changed = Stored(purpose) != state;
    SDKPlayerPrefs::SetInt(KeyOf(purpose), static_cast<int>(state));
    SDKPlayerPrefs::SetDateTime(AtKey(KeyOf(purpose)), DateTime::UtcNow());
    return changed;
}

void Privacy::Choose(ConsentPurpose purpose, bool granted) {
    if (StoreChoice(purpose, granted ? ConsentState::Granted : ConsentState::Refused)) Changed();
}

void Privacy::ChooseAll(bool granted) { ChooseEach(granted, granted, granted); }

void Privacy::ChooseEach(bool analytics, bool personalisedAds, bool advertisingId) {
    auto state = [](bool granted) { return granted ? ConsentState::Granted : ConsentState::Refused; };
    bool changed = StoreChoice(ConsentPurpose::Analytics, state(analytics));
    // StoreChoice stands left of || so that it always runs; the other way round, a changed
    // analytics choice would short-circuit and leave this one unstored.
    changed = StoreChoice(ConsentPurpose::PersonalisedAds, state(personalisedAds)) || changed;
    changed = StoreChoice(ConsentPurpose::AdvertisingId, state(advertisingId)) || changed;
    Debug::Log(std::string("Privacy: analytics ") + (analytics ? "granted" : "refused") + ", personalised ads " +
               (personalisedAds ? "granted" : "refused") + ", advertising id " +
               (advertisingId ? "granted" : "refused"));
    // Raised after all three are stored, so no handler sees a mix of old and new choices.
    if (changed) Changed();
}

void Privacy::Install() {
    static bool installed = false;
    // A second run would add another handler, and each fetch would then refresh the mode twice.
    if (installed) return;
    installed = true;
    ApplyToServices();
    // The fetch ends on a worker thread; choices and their handlers live on the main thread.
    RemoteConfigManager::OnRemoteConfigDone.Add([] { Engine::MainThreadDispatcher::Enqueue([] { RefreshMode(); }); });
}

// The flag inside Install stays set, so calling Install again after this does nothing.
void Privacy::ResetForTesting() {
    BuildMode() = CompiledMode();
    SeenMode().reset();
}

}  // namespace ZendrikSDK
