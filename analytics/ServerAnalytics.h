#pragma once
#include <future>
#include <string>

#include <nlohmann/json.hpp>

#include "analytics/DataGameplay.h"
#include "analytics/GameplayExtras.h"
#include "analytics/ServerAnalyticsTypes.h"
#include "engine/core/Routine.h"
#include "services/others/SingletonObject.h"

namespace Analytics {

class ServerLogChannel;

/// The server event log: an ad channel and a gameplay channel of JSON
/// records, each mirrored into a file under the data folder
/// (LOG_SERVICE_PATH + adLogPath / gameDataLogPath: one compact JSON array
/// and a line feed) and uploaded to the backend in batches
/// ("/v4/eventlog/ad", "/v4/eventlog/level", body {"events": [...]}).
///
/// Every member is class-wide; the singleton base is only its kind. Logging,
/// uploads and the flag are main-thread calls; files are written on worker
/// threads (ChannelWriter), and serialising a queue for its file happens
/// there too, so logging one record costs the same however many are queued.
///
/// Uploads need `isGameServicesInitialized` and the remote switch
/// "enable_server_analytics". One upload per channel is in flight at a time;
/// it carries the oldest records (at most 500 or 512 KB) and only those leave
/// queue and file when the backend answers 200, and the next batch follows
/// at once until the queue is empty. A 413 halves the batch and sends again;
/// a single record refused that way is dropped and counted. Any other answer
/// keeps everything and the channel retries by itself after a back-off
/// (ServerLogChannel). A queue holds at most 20,000 records; beyond that the
/// oldest are dropped and counted.
///
/// When the session ends (AppLifecycle: background, terminating, hidden,
/// exit) both channels are uploaded whatever the threshold, each request
/// bounded by SESSION_END_DEADLINE_MS on the web worker; the main thread
/// only starts them, except at a normal exit, where it waits up to the
/// deadline for the answers before the process ends.
class ServerAnalytics : public ZendrikSDK::Others::SingletonObject<ServerAnalytics> {
public:
    static constexpr int GAMEPLAY_EVENT_SEND_THRESHOLD = 5;
    /// Game seconds after uploads become allowed (player known, remote switch
    /// on) at which records still queued, of earlier runs or this one, are
    /// uploaded once, below the threshold too.
    static constexpr float LEFTOVER_UPLOAD_DELAY = 30.0F;
    static constexpr const char* LOG_FOLDER = "/gol";
    static constexpr const char* adLogPath = "/ADgol.gol";
    static constexpr const char* gameDataLogPath = "/GDgol.gol";
    static constexpr const char* AD_UPLOAD_PATH = "/v4/eventlog/ad";
    static constexpr const char* GAMEPLAY_UPLOAD_PATH = "/v4/eventlog/level";
    static constexpr long SESSION_END_DEADLINE_MS = 2000;

    /// Gameplay records since the last upload decision (not stored).
    static inline int event_count = 0;

    /// The data folder + "/gol", fixed at first use (and by ResetForTesting).
    static std::string LOG_SERVICE_PATH();

    /// The player is known to the backend; writing true stamps the player id
    /// into every queued record (in memory; the files follow with their next write)
    /// and starts the one upload of leftovers (LEFTOVER_UPLOAD_DELAY).
    static bool isGameServicesInitialized();
    static void isGameServicesInitialized(bool value);

    /// Appends an ad record; the future turns true once the ad file holds it
    /// (false if that write failed). Callers need not wait.
    static std::shared_future<bool> LogAnalyticsAds(const std::string& adID, const std::string& adPlatform,
                                                    const std::string& adNetwork, AdType adType,
                                                    AdRequestType adRequestType, double revenue,
                                                    const std::string& currency);
    /// The same record with "placement" (why a rewarded video was asked for)
    /// after "currency"; an empty placement writes the plain record.
    static std::shared_future<bool> LogAnalyticsAds(const std::string& adID, const std::string& adPlatform,
                                                    const std::string& adNetwork, AdType adType,
                                                    AdRequestType adRequestType, double revenue,
                                                    const std::string& currency, const std::string& placement);
    /// Appends a gameplay record; once the file holds it, back on the main
    /// thread, counts it and on every 5th (or with forceSend) uploads the
    /// gameplay channel at the end of that frame and the ad channel at the
    /// end of the next. The future is ready after that decision (it needs the
    /// frame loop's dispatcher to run).
    static std::shared_future<void> LogAnalyticsGameplay(const DataGameplay& dataGameplay, bool forceSend);
    /// The same, with the members of `extras` after "level" and "result" in "data".
    static std::shared_future<void> LogAnalyticsGameplay(const DataGameplay& dataGameplay, const GameplayExtras& extras,
                                                         bool forceSend);

    static void SendAnalyticsAdsRequest();
    static void SendAnalyticsGameplayRequest();
    /// Both channels, whatever the threshold, bounded by the deadline; returns at once.
    static void UploadAtSessionEnd();
    /// UploadAtSessionEnd, then (main thread) runs the answers as they come
    /// until none is in flight or the deadline has passed, and waits for the files.
    static void FinishAtExit();
    /// Listens for the end of the session (AppLifecycle); once per process.
    static void ListenForSessionEnd();
    /// Follows the player's analytics choice and a deletion of their data (once; type registration).
    static void ListenForPrivacy();
    static void InitAnalyticsAds();
    static void InitAnalyticsGameplay();

    static nlohmann::ordered_json GetHeader();
    /// Milliseconds since 1970-01-01 00:00 UTC, with fraction.
    static double GetCurrentMilisSec();
    /// The text of LOG_SERVICE_PATH + path; "" when missing or unreadable
    /// (then with a developer log line). Calling thread.
    static std::string ReadStringFromFile(const std::string& path);

    /// The ad and gameplay channels (queue, file writer, upload state).
    static ServerLogChannel& AnalyticsAds();
    static ServerLogChannel& AnalyticsLevel();

    /// Tests: waits for file writes, then the state of a fresh process with
    /// the current data folder (files are left as they are).
    static void ResetForTesting();
    /// Tests and tools: blocks until both files hold every record logged so far.
    static void WaitForWrites();

private:
    friend class ZendrikSDK::Others::SingletonObject<ServerAnalytics>;
    ServerAnalytics() = default;

    // Run by the World's runner object (ServerAnalyticsRunner), which knows nothing of the log.
    /// Gameplay upload at the end of this frame, ad upload at the end of the next.
    static Engine::Routine UploadChannels();
    /// LEFTOVER_UPLOAD_DELAY after uploads are allowed: UploadChannels if a queue holds records.
    static Engine::Routine UploadLeftovers();

    static void OnGameplayWritten(bool forceSend);
    static void ScheduleUploads();
    static bool UploadAllowed();
    static void Send(ServerLogChannel& channel, void (*again)());
    // The player's analytics choice: refused drops the queues, granted sends what was held.
    static void FollowConsent();
    static bool AnalyticsRefused();
    static void ForgetPlayer();
    static void DropHeldIfRefused();
    static inline bool _isGameServicesInitialized = false;
    // The player id and a hash of the secret at the last switch-on in this
    // run: a switch-on with another is a new identity.
    static inline bool switchedOnBefore = false;
    static inline int switchedOnAs = -1;
    static inline std::size_t switchedOnProof = 0;
    // Steady-clock milliseconds until which uploads are part of the session's end.
    static inline double sessionEndUntilMs = 0;
};

}  // namespace Analytics
