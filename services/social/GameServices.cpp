/*
 * Gives the install its player identity on the backend and switches the server event log on once
 * one is stored. With a stored player id, Initialize finishes at once; otherwise it waits for the
 * privacy choices, asks for the advertising id and posts the registration. A 401 or an unreadable
 * secret goes through RegisterAnew, which tries to replace the identity once per process. Request
 * callbacks hold weak references or use static state, so an answer may come after the component
 * has gone.
 */
#include "services/social/GameServices.h"

#include "engine/app/Application.h"
#include "engine/core/WeakRef.h"
#include "engine/data/TypeRegistry.h"
#include "engine/log/Debug.h"
#include "engine/settings/PlayerPrefs.h"
#include "services/AnalyticsCalls.h"
#include "services/network/RestClient.h"
#include "services/prefs/CorvanePlayerPrefs.h"
#include "services/prefs/DateTime.h"
#include "services/privacy/PlayerData.h"
#include "services/privacy/Privacy.h"
#include "services/social/ReportPlayerTask.h"
#include "services/startup/KeepAcrossScenes.h"

namespace ZendrikSDK::SocialPlatforms {

using Engine::Debug;

namespace {
Engine::WeakRef<GameServices> firstGameServices;
}  // namespace

// The static local subscribes to OnPlayerForgotten once per process, however many instances wake.
// Clearing `initialized` reopens the early return in Initialize.
void GameServices::Awake() {
    KeepFirstAcrossScenes(*this, firstGameServices);
    // A deleted player is not one any more: the next launch registers anew.
    static const int forgotten = PlayerData::OnPlayerForgotten.Add([] { initialized.store(false); });
    (void)forgotten;
}

void GameServices::Initialize() {
    // `initialized` holds for the whole process; `initializing` covers this instance while it
    // waits for consent or an answer. A failed first registration clears the second and leaves the
    // first false, so a later call tries again.
    if (initialized.load() || initializing) return;
    Network::RestClient::SetUnauthorizedListener(&GameServices::OnUnauthorized);
    if (CorvanePlayerPrefs::FirstOpen() == DateTime::MinValue()) CorvanePlayerPrefs::FirstOpen(DateTime::Now());
    initializing = true;
    if (CorvanePlayerPrefs::PlayerId() == CorvanePlayerPrefs::NO_PLAYER_ID) {
        if (Privacy::Decided()) ReportNewPlayer();
        else WaitForConsent();
        return;
    }
    // When RegisterAnew returns true, its answer sets `initialized` on success and failure alike,
    // so nothing is set here. False means this process has used its one attempt, and the start
    // goes on with the stored identity.
    if (StoredSecretUnreadable()) {
        // Every request would be refused: the server log waits for the new identity.
        if (RegisterAnew(REASON_SECRET_UNREADABLE, "the stored player secret no longer opens")) {
            initializing = false;
            return;
        }
    }
    SwitchServerLogOn();
    initializing = false;
    initialized.store(true);
}

void GameServices::WaitForConsent() {
    if (consentHandler != 0) return;
    Debug::Log("GameServices: registration waits for the player's privacy choices");
    Engine::WeakRef<GameServices> self(this);
    // Does nothing until the choices are decided. Unsubscribing and zeroing the id (0 means no
    // subscription) come before ReportNewPlayer, so a further change cannot start a second
    // registration.
    consentHandler = Privacy::OnChanged.Add([self] {
        GameServices* services = self.Get();
        if (!services || !Privacy::Decided() || services->consentHandler == 0) return;
        Privacy::OnChanged.Remove(services->consentHandler);
        services->consentHandler = 0;
        services->ReportNewPlayer();
    });
}

void GameServices::OnDestroy() {
    if (consentHandler != 0) Privacy::OnChanged.Remove(consentHandler);
    consentHandler = 0;
}

std::optional<std::string> GameServices::SharedAdvertisingId() {
    // An identifier stored before the player refused sharing it is not sent.
    return Privacy::Allows(ConsentPurpose::AdvertisingId) ? CorvanePlayerPrefs::AdvertisingId() : std::nullopt;
}

bool GameServices::SharesAdvertisingId(bool trackingEnabled) {
    return trackingEnabled && Privacy::Allows(ConsentPurpose::AdvertisingId);
}

void GameServices::ReportNewPlayer() {
    // Held from the request for the advertising id until the backend answers, so a repeated call
    // in between does not register the device twice.
    if (isReportingPlayer) return;
    isReportingPlayer = true;
    Engine::WeakRef<GameServices> self(this);
    const bool asked = Engine::Application::RequestAdvertisingIdentifierAsync(
        [self](const std::string& advertisingId, bool trackingEnabled, const std::string&) {
            // The choice is read when the id arrives, not when it was asked for, so a refusal made
            // in between counts.
            if (SharesAdvertisingId(trackingEnabled)) {
                CorvanePlayerPrefs::AdvertisingId(advertisingId);
                Debug::Log("advertising id = " + advertisingId);
            } else {
                // Neither kept nor sent: the device limits ad tracking or the player refused.
                CorvanePlayerPrefs::ForgetAdvertisingId();
                Debug::Log(std::string("GameServices: the advertising id is not shared (") +
                           (trackingEnabled ? "the player's choice" : "the device limits ad tracking") + ")");
            }
            if (GameServices* services = self.Get()) {
                services->ReportNewPlayerToServer();
            } else {
                Debug::LogWarning("GameServices: gone before the advertising id arrived; not registering");
            }
        });
    if (!asked) ReportNewPlayerToServer();
}

void GameServices::ReportNewPlayerToServer() {
    Engine::WeakRef<GameServices> self(this);
    ReportPlayerTask task(
        [self](bool success, int playerId, std::optional<std::string> deviceId, std::optional<std::string> name) {
            if (success) StoreRegistration(playerId, deviceId, name);
            if (GameServices* services = self.Get()) {
                services->initializing = false;
                services->isReportingPlayer = false;
            }
        });
    task.Report(SharedAdvertisingId());
}

void GameServices::StoreRegistration(int playerId, const std::optional<std::string>& deviceId,
                                     const std::optional<std::string>& name) {
    // The id is stored before the log is switched on and before `initialized` turns true, so code
    // that waits for either finds the new player. The secret is already in the prefs, because
    // ReportPlayerTask stores it before calling back. An absent device id or name leaves the
    // stored value alone.
    CorvanePlayerPrefs::PlayerId(playerId);
    if (deviceId) CorvanePlayerPrefs::DeviceId(*deviceId);
    if (name) CorvanePlayerPrefs::PlayerName(*name);
    SwitchServerLogOn();
    initialized.store(true);
    if (CorvanePlayerPrefs::PlayerId() != CorvanePlayerPrefs::NO_PLAYER_ID) {
        AnalyticsCalls::SetUserID(std::to_string(CorvanePlayerPrefs::PlayerId()));
    }
    Debug::Log("GameServices: registered as player " + std::to_string(playerId));
}

void GameServices::SwitchServerLogOn() { AnalyticsCalls::ServerLogOn(true); }

// True when a raw value is present but PlayerSecret yields nothing. An install with no stored
// secret gives false and keeps its identity.
bool GameServices::StoredSecretUnreadable() {
    return !Engine::PlayerPrefs::GetString(CorvanePlayerPrefs::PLAYER_SECRET_KEY, "").empty() &&
           CorvanePlayerPrefs::PlayerSecret().empty();
}

// The deletion test matches substrings: a path that contains both DELETE_PATH and EXPORT_PATH is
// not skipped and still registers anew.
void GameServices::OnUnauthorized(const std::string& path) {
    if (CorvanePlayerPrefs::PlayerId() == CorvanePlayerPrefs::NO_PLAYER_ID) return;  // nothing to heal yet
    // Refused deletion of the player: they are gone already, which the deletion itself handles.
    if (path.find(PlayerData::DELETE_PATH) != std::string::npos &&
        path.find(PlayerData::EXPORT_PATH) == std::string::npos)
        return;
    RegisterAnew(REASON_UNAUTHORIZED, "the backend refused the player's proof on " + path);
}

bool GameServices::RegisterAnew(const char* reason, const std::string& why) {
    const int oldId = CorvanePlayerPrefs::PlayerId();
    if (registeredAnew) {
        Debug::LogWarning("GameServices: " + why + "; already registered anew in this launch, not again");
        return false;
    }
    // Set before the request and not cleared on failure, so refusals that arrive during or after
    // the attempt cannot start a loop of registrations.
    registeredAnew = true;
    Debug::LogWarning("GameServices: " + why + "; registering anew (player " + std::to_string(oldId) + ")");
    AnalyticsCalls::LogEventFirebase(REGISTERED_ANEW_EVENT,
                                     {{"reason", reason}, {"old_player_id", std::to_string(oldId)}});
    // Uploads pause until the new identity is known; their records stay queued.
    AnalyticsCalls::ServerLogOn(false);
    registeringAnew = true;
    ReportPlayerTask task(
        [oldId](bool success, int playerId, std::optional<std::string> deviceId, std::optional<std::string> name) {
            registeringAnew = false;
            if (success) {
                StoreRegistration(playerId, deviceId, name);
                Debug::Log("GameServices: registered anew as player " + std::to_string(playerId) + " (was " +
                           std::to_string(oldId) + ")");
                return;
            }
            // The old identity stays; its uploads keep backing off and the next launch tries again.
            Debug::LogWarning("GameServices: registering anew failed; keeping player " + std::to_string(oldId));
            // The failed answer wrote no identity, so the start counts as finished with the old
            // one and the log paused above is switched on again.
            initialized.store(true);
            SwitchServerLogOn();
        });
    task.Report(SharedAdvertisingId());
    return true;
}

void GameServices::RegisterType() { Engine::TypeRegistry::Register<GameServices>("GameServices"); }

}  // namespace ZendrikSDK::SocialPlatforms
