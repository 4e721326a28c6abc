#pragma once
#include <atomic>
#include <optional>
#include <string>

#include "services/Singleton.h"
#include "services/social/LeaderboardTypes.h"

namespace ZendrikSDK::SocialPlatforms {

/// The game-services component: gives the install its identity on the
/// backend. Initialize (once per process) stores the first-open date, then
/// either switches the server event log on at once (a stored player id) or
/// registers the device first. A failed registration leaves everything as it
/// was; the next Initialize tries again. Main thread; answers that arrive
/// after this component is gone still store the identity.
///
/// An identity the backend no longer takes heals once per launch: a 401 to
/// a request that carried the player's proof, or a stored secret that no
/// longer opens at start, registers the device anew (a new player id and
/// secret). Queued event-log records are restamped with the new id, stored
/// progress is not touched, and an analytics event and a developer log line
/// say so. A second refusal in the same launch registers nothing more.
class GameServices : public ::ZendrikSDK::Singleton<GameServices> {
public:
    static void RegisterType();

    /// Leaderboard scope names ("lifetime", "periodically", "monthly").
    using LeaderboardTypes = SocialPlatforms::LeaderboardTypes;

    /// The first one is kept across scene loads; a later copy removes itself.
    void Awake() override;
    void OnDestroy() override;

    /// Under the required consent mode an unregistered install waits for the
    /// player's privacy choices before registering (the body carries device
    /// facts); registration then sends only what the choices allow.
    void Initialize();
    static bool IsInitialized() { return initialized.load(); }
    bool IsInitializing() const { return initializing; }

    void ReportNewPlayer();
    void ReportNewPlayerToServer();

    /// Analytics event of a registration anew; parameters "reason" (below)
    /// and "old_player_id".
    static constexpr const char* REGISTERED_ANEW_EVENT = "player_registered_anew";
    static constexpr const char* REASON_UNAUTHORIZED = "unauthorized";
    static constexpr const char* REASON_SECRET_UNREADABLE = "secret_unreadable";
    /// The backend refused the player's proof on `path` (RestClient's 401 listener).
    static void OnUnauthorized(const std::string& path);
    /// Whether this launch has registered anew (or is doing it).
    static bool RegisteredAnew() { return registeredAnew; }
    /// A registration anew is under way (its answer has not come yet).
    static bool RegisteringAnew() { return registeringAnew; }

    /// Back to a fresh process (tests).
    static void ResetForTests() {
        initialized.store(false);
        registeredAnew = false;
        registeringAnew = false;
    }

private:
    // Identity from a successful registration, stored whether or not the
    // component still lives.
    static void StoreRegistration(int playerId, const std::optional<std::string>& deviceId,
                                  const std::optional<std::string>& name);
    static void SwitchServerLogOn();
    // Registers anew once per launch; false when this launch already did.
    static bool RegisterAnew(const char* reason, const std::string& why);
    static bool StoredSecretUnreadable();
    static inline bool registeredAnew = false;
    static inline bool registeringAnew = false;
    // Registers once every privacy choice is made.
    void WaitForConsent();
    static bool SharesAdvertisingId(bool trackingEnabled);
    static std::optional<std::string> SharedAdvertisingId();

    static inline std::atomic<bool> initialized{false};
    bool initializing = false;
    bool isReportingPlayer = false;
    int consentHandler = 0;
};

}  // namespace ZendrikSDK::SocialPlatforms
