#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "services/others/ActionEvent.h"
#include "services/prefs/DateTime.h"

namespace ZendrikSDK {

/// What a consent choice covers.
enum class ConsentPurpose {
    Analytics,        ///< the server event log and analytics events
    PersonalisedAds,  ///< the mediation's user-consent flag
    AdvertisingId,    ///< sending the advertising identifier at registration
};

/// A stored choice. The stored integers are part of the settings file: keep them.
enum class ConsentState { NotAsked = 0, Granted = 1, Refused = 2 };

/// How choices that were never made count. `Implied` treats them as granted
/// (the studio asks for nothing and the game behaves as it always has);
/// `Required` holds back everything identifying until the player has chosen.
enum class ConsentMode { Implied, Required };

/// The player's privacy choices, kept as stored settings with the time each
/// was made. An explicit refusal counts in every mode; the mode only decides
/// what a choice that was never made means.
///
/// The mode is the build's (GAME_CONSENT_MODE), made stricter by the remote
/// setting "consentMode": a remote "required" turns it on, a remote "implied"
/// never turns a required build off. Main thread.
class Privacy {
public:
    static constexpr const char* ANALYTICS_KEY = "privacy_consent_analytics";
    static constexpr const char* PERSONALISED_ADS_KEY = "privacy_consent_ads";
    static constexpr const char* ADVERTISING_ID_KEY = "privacy_consent_advertising_id";
    /// The remote-config key of the mode.
    static constexpr const char* CONSENT_MODE_KEY = "consentMode";

    static ConsentMode Mode();
    /// Replaces the compiled-in build mode (the app's --consent-mode, tests).
    static void SetBuildMode(ConsentMode mode);
    /// "implied" or "required" (case-insensitive) into `mode`; false for anything else.
    static bool ParseMode(std::string_view text, ConsentMode& mode);
    static const char* ModeName(ConsentMode mode);

    /// What the player chose (NotAsked when never, or when the stored value is unreadable).
    static ConsentState Stored(ConsentPurpose purpose);
    /// When the choice was made; DateTime::MinValue() when never.
    static DateTime ChosenAt(ConsentPurpose purpose);

    /// Whether the purpose may go ahead now: granted, or never asked under Implied.
    static bool Allows(ConsentPurpose purpose);
    /// Never asked under Required: hold what the purpose covers until the player chooses.
    static bool Pending(ConsentPurpose purpose);
    /// True once nothing is pending (always under Implied).
    static bool Decided();
    /// The first-launch question is due: Required and at least one choice pending.
    static bool NeedsAsking();

    /// Stores one choice with the current time and raises OnChanged when it differs.
    static void Choose(ConsentPurpose purpose, bool granted);
    /// Stores every choice at once; OnChanged is raised once.
    static void ChooseAll(bool granted);
    /// Stores the three choices at once; OnChanged is raised once.
    static void ChooseEach(bool analytics, bool personalisedAds, bool advertisingId);

    /// Raised on the main thread after any choice changed, and when the mode changes.
    static inline Others::ActionEvent OnChanged;

    /// Re-reads the remote setting; raises OnChanged when the mode it gives differs.
    static void RefreshMode();

    /// Follows the remote setting after every remote-config fetch. Idempotent.
    static void Install();

    /// Back to the compiled-in build mode and the remote mode (tests); stored choices stay.
    static void ResetForTesting();

private:
    static const char* KeyOf(ConsentPurpose purpose);
    static bool StoreChoice(ConsentPurpose purpose, ConsentState state);
    // The analytics services' own collection switches follow the analytics choice.
    static void ApplyToServices();
    static void Changed();
};

}  // namespace ZendrikSDK
