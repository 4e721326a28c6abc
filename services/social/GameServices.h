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

    /// Back to a fresh process (tests).
    static void ResetForTests() { initialized.store(false); }

private:
    // Identity from a successful registration, stored whether or not the
    // component still lives.
    static void StoreRegistration(int playerId, const std::optional<std::string>& deviceId,
                                  const std::optional<std::string>& name);
    static void SwitchServerLogOn();
    // Registers once every privacy choice is made.
    void WaitForConsent();
    static bool SharesAdvertisingId(bool trackingEnabled);

    static inline std::atomic<bool> initialized{false};
    bool initializing = false;
    bool isReportingPlayer = false;
    int consentHandler = 0;
};

}  // namespace ZendrikSDK::SocialPlatforms
