/*
 * Takes an install without a player id through registration and switches the server event log on
 * once an id is stored. Initialize goes straight to the log when the prefs already hold an id;
 * otherwise control passes through ReportNewPlayer, ReportNewPlayerToServer and StoreRegistration,
 * with the later steps running from asynchronous answers. Those answers hold the component weakly
 * and check that it still lives before touching its flags.
 */
#include "services/social/GameServices.h"

#include "engine/app/Application.h"
#include "engine/core/WeakRef.h"
#include "engine/data/TypeRegistry.h"
#include "engine/log/Debug.h"
#include "services/AnalyticsCalls.h"
#include "services/prefs/CorvanePlayerPrefs.h"
#include "services/prefs/DateTime.h"
#include "services/social/ReportPlayerTask.h"
#include "services/startup/KeepAcrossScenes.h"

namespace ZendrikSDK::SocialPlatforms {

using Engine::Debug;

namespace {
Engine::WeakRef<GameServices> firstGameServices;
}  // namespace

void GameServices::Awake() { KeepFirstAcrossScenes(*this, firstGameServices); }

void GameServices::Initialize() {
    // Two flags cover two states: initialized means a start has finished in this process,
    // initializing that this component still waits for a registration answer.
    if (initialized.load() || initializing) return;
    // MinValue marks a date that was never stored, so later launches keep the first one. This runs
    // ahead of registration and therefore holds even if that fails.
    if (CorvanePlayerPrefs::FirstOpen() == DateTime::MinValue()) CorvanePlayerPrefs::FirstOpen(DateTime::Now());
    initializing = true;
    if (CorvanePlayerPrefs::PlayerId() == CorvanePlayerPrefs::NO_PLAYER_ID) {
        // initializing stays true on this path until the server's answer clears it, which lets a
        // failed attempt be repeated.
        ReportNewPlayer();
        return;
    }
    SwitchServerLogOn();
    initializing = false;
    initialized.store(true);
}

void GameServices::ReportNewPlayer() {
    if (isReportingPlayer) return;
    isReportingPlayer = true;
    Engine::WeakRef<GameServices> self(this);
    const bool asked = Engine::Application::RequestAdvertisingIdentifierAsync(
        [self](const std::string& advertisingId, bool, const std::string&) {
            CorvanePlayerPrefs::AdvertisingId(advertisingId);
            Debug::Log("advertising id = " + advertisingId);
            if (GameServices* services = self.Get()) {
                services->ReportNewPlayerToServer();
            } else {
                Debug::LogWarning("GameServices: gone before the advertising id arrived; not registering");
            }
        });
    // No lookup was started, so registration goes on at once with the advertising id the prefs
    // hold.
    if (!asked) ReportNewPlayerToServer();
}

void GameServices::ReportNewPlayerToServer() {
    Engine::WeakRef<GameServices> self(this);
    ReportPlayerTask task(
        [self](bool success, int playerId, std::optional<std::string> deviceId, std::optional<std::string> name) {
            // The identity is stored before the flags are cleared, so after a success initialized
            // is already true when initializing drops and no second registration can slip in
            // between.
            if (success) StoreRegistration(playerId, deviceId, name);
            if (GameServices* services = self.Get()) {
                services->initializing = false;
                services->isReportingPlayer = false;
            }
        });
    task.Report(CorvanePlayerPrefs::AdvertisingId());
}

void GameServices::StoreRegistration(int playerId, const std::optional<std::string>& deviceId,
                                     const std::optional<std::string>& name) {
    CorvanePlayerPrefs::PlayerId(playerId);
    // An answer without a device id or name keeps the stored value.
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

void GameServices::RegisterType() { Engine::TypeRegistry::Register<GameServices>("GameServices"); }

}  // namespace ZendrikSDK::SocialPlatforms
