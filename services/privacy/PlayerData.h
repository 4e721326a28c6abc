#pragma once
#include <functional>
#include <string>

#include "services/others/ActionEvent.h"

namespace ZendrikSDK {

/// The player's own data on the backend: a copy of everything it holds about
/// them, and its deletion. Main thread; each completion runs once, later, on
/// the main thread.
class PlayerData {
public:
    static constexpr const char* EXPORT_PATH = "/v3/games/players/me/export";
    static constexpr const char* DELETE_PATH = "/v3/games/players/me";
    /// The copy's name in the data folder (desktop) or the download (web).
    static constexpr const char* EXPORT_FILE_NAME = "my-player-data.json";

    /// (ok, what to tell the player: where the copy is, or what went wrong).
    using Done = std::function<void(bool ok, const std::string& message)>;

    /// Fetches the backend's copy and saves it for the player (UserFiles).
    static void Download(Done done);
    /// Asks the backend to delete the player; once it has (or no longer knows
    /// them), forgets the player on this device: id, secret, device id, name,
    /// login token, advertising id and queued records, so the next launch
    /// registers anew. Level progress is the game's to keep or reset.
    static void Delete(Done done);

    /// Forgets the player's identity on the device and raises OnPlayerForgotten.
    static void ForgetPlayer();
    /// Raised on the main thread after ForgetPlayer (the event log drops its queues).
    static inline Others::ActionEvent OnPlayerForgotten;
};

}  // namespace ZendrikSDK
