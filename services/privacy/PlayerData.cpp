/*
 * Gets a copy of the player's data from the backend, or has it deleted there, and clears the
 * identity this device keeps. Download and Delete first check for a stored player id and send no
 * request without one. With one, the completion moves into the request's callback, which reports
 * the outcome through it. ForgetPlayer is the single place where the device's identity is cleared,
 * and a failed deletion never reaches it.
 */
#include "services/privacy/PlayerData.h"

#include "engine/app/UserFiles.h"
#include "engine/log/Debug.h"
#include "engine/settings/PlayerPrefs.h"
#include "services/network/RestClient.h"
#include "services/prefs/CorvanePlayerPrefs.h"

namespace ZendrikSDK {

using Engine::Debug;

namespace {
bool Registered() { return CorvanePlayerPrefs::PlayerId() != CorvanePlayerPrefs::NO_PLAYER_ID; }

// Status 0 stands for a request that got no answer, so only then is the transport error added: 0
// with "timeout" gives "no answer from the server: timeout", while 503 gives "the server answered
// 503".
std::string StatusText(long status, const std::string& transportError) {
    if (status == 0) return "no answer from the server" + (transportError.empty() ? "" : ": " + transportError);
    return "the server answered " + std::to_string(status);
}
}  // namespace

void PlayerData::Download(Done done) {
    if (!Registered()) {
        if (done) done(false, "There is no data about you on the server yet.");
        return;
    }
    Network::RestClient::SendGetRequest(
        EXPORT_PATH, std::nullopt, [done = std::move(done)](long status, std::string message, std::string data) {
            // A 200 that comes with an error message still counts as a failure, so its body is
            // never saved as the player's copy.
            if (status != 200 || !message.empty()) {
                Debug::LogWarning("PlayerData: export failed: " + StatusText(status, message));
                if (done) done(false, "Could not get your data: " + StatusText(status, message) + ".");
                return;
            }
            const Engine::UserFiles::Saved saved = Engine::UserFiles::Save(EXPORT_FILE_NAME, data);
            if (!saved.ok) {
                Debug::LogWarning("PlayerData: could not save the export: " + saved.error);
                if (done) done(false, "Could not save your data: " + saved.error + ".");
                return;
            }
            Debug::Log("PlayerData: export of " + std::to_string(data.size()) + " bytes saved as " + saved.shownAs);
            if (done) done(true, saved.shownAs);
        });
}

void PlayerData::Delete(Done done) {
    if (!Registered()) {
        // Other identity settings can exist without a player id, so the device is cleared here too
        // and OnPlayerForgotten is raised.
        ForgetPlayer();
        if (done) done(true, "There was no data about you on the server.");
        return;
    }
    Network::RestClient::SendRequest(
        "DELETE", DELETE_PATH, std::nullopt, std::nullopt,
        [done = std::move(done)](long status, std::string message, std::string) {
            // 401: the server no longer knows this player's secret, which is
            // what a deletion whose answer was lost leaves behind.
            if (message.empty() && (status == 200 || status == 401)) {
                Debug::Log("PlayerData: the server " +
                           std::string(status == 200 ? "deleted the player" : "no longer knows the player") +
                           "; this device forgets them");
                // Forgetting comes before the completion, so the caller already finds the identity
                // gone.
                ForgetPlayer();
                if (done) done(true, "Your data was deleted.");
                return;
            }
            Debug::LogWarning("PlayerData: deletion failed: " + StatusText(status, message));
            if (done) done(false, "Could not delete your data: " + StatusText(status, message) + ". Nothing changed.");
        });
}

void PlayerData::ForgetPlayer() {
    CorvanePlayerPrefs::PlayerId(CorvanePlayerPrefs::NO_PLAYER_ID);
    CorvanePlayerPrefs::PlayerSecret("");
    CorvanePlayerPrefs::ForgetAdvertisingId();
    // Keys are removed after the setters above have run, since a later write could bring a removed
    // key back.
    for (const char* key :
         {CorvanePlayerPrefs::PLAYER_ID_KEY, CorvanePlayerPrefs::PLAYER_NAME_KEY, CorvanePlayerPrefs::DEVICE_ID_KEY,
          CorvanePlayerPrefs::PLAYER_SECRET_KEY, CorvanePlayerPrefs::LOGIN_TOKEN_KEY,
          CorvanePlayerPrefs::FACEBOOK_LOGGED_IN_KEY, CorvanePlayerPrefs::AVATAR_URL_KEY})
        Engine::PlayerPrefs::DeleteKey(key);
    // Raised last, so handlers run once the stored identity has been cleared.
    OnPlayerForgotten.Invoke();
}

}  // namespace ZendrikSDK
