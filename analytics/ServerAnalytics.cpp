#include "analytics/ServerAnalytics.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "analytics/SDKLogsPrefs.h"
#include "analytics/ServerAnalyticsRunner.h"
#include "analytics/serverlog/ChannelFile.h"
#include "analytics/serverlog/ServerLogChannel.h"
#include "engine/app/AppLifecycle.h"
#include "engine/app/Application.h"
#include "engine/core/Routine.h"
#include "engine/core/World.h"
#include "engine/log/Debug.h"
#include "engine/threading/MainThreadDispatcher.h"
#include "services/prefs/CorvanePlayerPrefs.h"
#include "services/privacy/PlayerData.h"
#include "services/privacy/Privacy.h"
#include "services/remoteconfig/RemoteConfigManager.h"
#include "services/social/GameServices.h"

namespace Analytics {
namespace {

// A function-local static is built on the first call, so it does not depend on the initialisation
// order of other source files. The reference lets ResetForTesting clear it.
std::string& LogFolder() {
    static std::string folder;
    return folder;
}

double SteadyMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Back-off runs on game time when there is a World (deterministic with a
// fixed step), else on the steady clock.
double PacingSeconds() {
    if (const Engine::World* world = Engine::World::CurrentOrNull()) return world->GameTime();
    return SteadyMs() / 1000.0;
}

void ScheduleRetry(double delaySeconds, std::function<void()> retry) {
    // Without a frame loop there is no timer: the next upload decision after the wait retries.
    if (ServerAnalyticsRunner* runner = ServerAnalyticsRunner::Get())
        runner->StartCoroutine(runner->RetryLater(static_cast<float>(delaySeconds), std::move(retry)));
}

// Made on first use and never destroyed: writer jobs may still run at exit.
ServerLogChannel* MakeChannel(const char* name, const char* file, const char* path, std::uint32_t seed) {
    auto* channel = new ServerLogChannel(name, file, path);
    channel->Reset(ServerAnalytics::LOG_SERVICE_PATH());
    channel->SetPacing(&PacingSeconds, &ScheduleRetry);
    channel->SeedJitter(seed);
    // Whoever has a channel has records that must not wait for the next launch.
    ServerAnalytics::ListenForSessionEnd();
    return channel;
}

}  // namespace

std::string ServerAnalytics::LOG_SERVICE_PATH() {
    std::string& folder = LogFolder();
    // Empty stands for "not worked out yet". The parts bring their own leading slash: "/data/app"
    // becomes "/data/app/gol", and adLogPath then makes it "/data/app/gol/ADgol.gol".
    if (folder.empty()) folder = Engine::Application::PersistentDataPath().string() + LOG_FOLDER;
    return folder;
}

ServerLogChannel& ServerAnalytics::AnalyticsAds() {
    static ServerLogChannel* channel = MakeChannel("ads", adLogPath, AD_UPLOAD_PATH, 0xAD5);
    return *channel;
}

ServerLogChannel& ServerAnalytics::AnalyticsLevel() {
    static ServerLogChannel* channel = MakeChannel("gameplay", gameDataLogPath, GAMEPLAY_UPLOAD_PATH, 0x6A3E);
    return *channel;
}

bool ServerAnalytics::isGameServicesInitialized() { return _isGameServicesInitialized; }

void ServerAnalytics::isGameServicesInitialized(bool value) {
    _isGameServicesInitialized = value;
    if (!value) return;
    const int playerId = ZendrikSDK::CorvanePlayerPrefs::PlayerId();
    AnalyticsAds().Stamp(playerId);
    AnalyticsLevel().Stamp(playerId);
    // A deleted player's id may be handed out again: the secret tells identities apart.
    const std::size_t proof = std::hash<std::string>{}(ZendrikSDK::CorvanePlayerPrefs::PlayerSecret());
    const bool newIdentity = switchedOnBefore && (playerId != switchedOnAs || proof != switchedOnProof);
    switchedOnBefore = true;
    switchedOnAs = playerId;
    switchedOnProof = proof;
    if (newIdentity) {
        // A new identity in the same run (the old one was refused): its
        // records go at once, and the old one's failures are not its own.
        AnalyticsAds().ClearBackoff();
        AnalyticsLevel().ClearBackoff();
        if (SteadyMs() < sessionEndUntilMs) {
            // The session is ending: no later frame may come to run the uploads in.
            SendAnalyticsGameplayRequest();
            SendAnalyticsAdsRequest();
        } else {
            ScheduleUploads();
        }
        return;
    }
    // The send threshold counts only this run's records, so a player whose
    // runs each log fewer would never send them: a while after uploads are
    // allowed, whatever is still queued goes out once.
    if (ServerAnalyticsRunner* runner = ServerAnalyticsRunner::Get())
        runner->StartCoroutine("UploadLeftovers", UploadLeftovers());
}

double ServerAnalytics::GetCurrentMilisSec() {
    using namespace std::chrono;
    // The double-based duration keeps the fraction: 1.5 seconds after the epoch gives 1500.0. This
    // is the wall clock, so setting the device time back gives later records earlier times.
    return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

nlohmann::ordered_json ServerAnalytics::GetHeader() {
    // An ordered_json keeps insertion order, so the header fields come first in each record and
    // the event fields follow in the order they are added.
    nlohmann::ordered_json header = nlohmann::ordered_json::object();
    // Read at logging time. A record logged before the player is known carries the id of that
    // moment until Stamp puts in the later one.
    header["userId"] = ZendrikSDK::CorvanePlayerPrefs::PlayerId();
    header["sessionId"] = SDKLogsPrefs::SessionID();
    header["appVersion"] = Engine::Application::Version();
    header["eventAt"] = GetCurrentMilisSec();
    return header;
}

void ServerAnalytics::InitAnalyticsAds() {
    FollowConsent();
    AnalyticsAds().Load();
}
void ServerAnalytics::InitAnalyticsGameplay() {
    FollowConsent();
    AnalyticsLevel().Load();
}

void ServerAnalytics::ForgetPlayer() {
    // Records of a deleted player are not sent; uploads wait for the next launch's registration.
    isGameServicesInitialized(false);
    event_count = 0;
    for (ServerLogChannel* channel : {&AnalyticsAds(), &AnalyticsLevel()})
        channel->DropAll("the player's data was deleted");
}

bool ServerAnalytics::AnalyticsRefused() {
    using ZendrikSDK::ConsentPurpose;
    using ZendrikSDK::Privacy;
    return !Privacy::Allows(ConsentPurpose::Analytics) && !Privacy::Pending(ConsentPurpose::Analytics);
}

void ServerAnalytics::ListenForPrivacy() {
    static bool listening = false;
    if (listening) return;
    listening = true;
    ZendrikSDK::Privacy::OnChanged.Add([] { FollowConsent(); });
    ZendrikSDK::PlayerData::OnPlayerForgotten.Add([] { ForgetPlayer(); });
}

void ServerAnalytics::DropHeldIfRefused() {
    // Records a refusal found on the device (left by a run that ended before it dropped them) go too.
    static bool done = false;
    if (done || !AnalyticsRefused()) return;
    done = true;
    FollowConsent();
}

void ServerAnalytics::FollowConsent() {
    ListenForPrivacy();
    if (AnalyticsRefused()) {
        for (ServerLogChannel* channel : {&AnalyticsAds(), &AnalyticsLevel()}) {
            channel->Load();
            if (channel->Size() > 0) channel->DropAll("the player refused analytics");
        }
        return;
    }
    if (UploadAllowed() && (AnalyticsAds().Size() > 0 || AnalyticsLevel().Size() > 0)) ScheduleUploads();
}

std::string ServerAnalytics::ReadStringFromFile(const std::string& path) {
    // Nothing is inserted between the parts, so `path` needs its leading slash.
    const std::string full = LOG_SERVICE_PATH() + path;
    bool failed = false;
    std::string error;
    std::string text = ChannelFile::Read(full, failed, error);
    if (failed) Engine::Debug::LogWarning("ReadStringFromFile " + full + " " + error);
    return text;
}

std::shared_future<bool> ServerAnalytics::LogAnalyticsAds(const std::string& adID, const std::string& adPlatform,
                                                          const std::string& adNetwork, AdType adType,
                                                          AdRequestType adRequestType, double revenue,
                                                          const std::string& currency) {
    return LogAnalyticsAds(adID, adPlatform, adNetwork, adType, adRequestType, revenue, currency, std::string());
}

std::shared_future<bool> ServerAnalytics::LogAnalyticsAds(const std::string& adID, const std::string& adPlatform,
                                                          const std::string& adNetwork, AdType adType,
                                                          AdRequestType adRequestType, double revenue,
                                                          const std::string& currency, const std::string& placement) {
    if (AnalyticsRefused()) {
        DropHeldIfRefused();
        std::promise<bool> none;
        none.set_value(false);
        return none.get_future().share();
    }
    nlohmann::ordered_json record = GetHeader();
    record["adId"] = adID;
    record["adPlatform"] = adPlatform;
    record["adNetwork"] = adNetwork;
    record["adType"] = NameOf(adType);
    record["state"] = NameOf(adRequestType);
    record["revenue"] = revenue;
    record["currency"] = currency;
    if (!placement.empty()) record["placement"] = placement;
    auto written = std::make_shared<std::promise<bool>>();
    std::shared_future<bool> future = written->get_future().share();
    AnalyticsAds().Append(record, [written](bool ok) { written->set_value(ok); });
    return future;
}

std::shared_future<void> ServerAnalytics::LogAnalyticsGameplay(const DataGameplay& dataGameplay, bool forceSend) {
    return LogAnalyticsGameplay(dataGameplay, GameplayExtras{}, forceSend);
}

std::shared_future<void> ServerAnalytics::LogAnalyticsGameplay(const DataGameplay& dataGameplay,
                                                               const GameplayExtras& extras, bool forceSend) {
    if (AnalyticsRefused()) {
        DropHeldIfRefused();
        std::promise<void> none;
        none.set_value();
        return none.get_future().share();
    }
    nlohmann::ordered_json record = GetHeader();
    nlohmann::ordered_json data = dataGameplay.toJSON();
    extras.AddTo(data);
    record["data"] = std::move(data);
    auto decided = std::make_shared<std::promise<void>>();
    std::shared_future<void> future = decided->get_future().share();
    AnalyticsLevel().Append(
        record,
        [decided, forceSend](bool) {
            // Counted whether or not the write succeeded: the record is queued
            // either way and the next write carries it.
            OnGameplayWritten(forceSend);
            decided->set_value();
        },
        /*onMainThread=*/true);
    return future;
}

void ServerAnalytics::OnGameplayWritten(bool forceSend) {
    event_count = event_count + 1;
    // With a threshold of 5, records one to four leave the count at 1 to 4 and return; the fifth
    // resets it to 0 and schedules. A forced second record does the same at 2, and five more are
    // then needed. The reset follows the decision, not a successful upload.
    if (event_count < GAMEPLAY_EVENT_SEND_THRESHOLD && !forceSend) return;
    event_count = 0;
    ScheduleUploads();
}

Engine::Routine ServerAnalytics::UploadChannels() {
    co_await Engine::WaitForEndOfFrame{};
    SendAnalyticsGameplayRequest();
    co_await Engine::WaitForNextFrame{};
    co_await Engine::WaitForEndOfFrame{};
    SendAnalyticsAdsRequest();
}

Engine::Routine ServerAnalytics::UploadLeftovers() {
    co_await Engine::WaitUntil{[] { return UploadAllowed(); }};
    co_await Engine::WaitForSeconds{LEFTOVER_UPLOAD_DELAY};
    if (AnalyticsLevel().Size() == 0 && AnalyticsAds().Size() == 0) co_return;
    co_await Engine::WaitForEndOfFrame{};
    SendAnalyticsGameplayRequest();
    co_await Engine::WaitForNextFrame{};
    co_await Engine::WaitForEndOfFrame{};
    SendAnalyticsAdsRequest();
}

void ServerAnalytics::ScheduleUploads() {
    if (ServerAnalyticsRunner* runner = ServerAnalyticsRunner::Get()) {
        runner->StartCoroutine("UploadChannels", UploadChannels());
        return;
    }
    // No frame loop (a tool): one dispatcher turn stands in for each frame.
    Engine::MainThreadDispatcher::Enqueue([] {
        SendAnalyticsGameplayRequest();
        Engine::MainThreadDispatcher::Enqueue([] { SendAnalyticsAdsRequest(); });
    });
}

bool ServerAnalytics::UploadAllowed() {
    // Under the required consent mode, records wait on the device until the player chooses.
    return isGameServicesInitialized() && ZendrikSDK::Privacy::Allows(ZendrikSDK::ConsentPurpose::Analytics) &&
           ZendrikSDK::RemoteConfigManager::GetBool(ZendrikSDK::RemoteConfigManager::ENABLE_SERVER_ANALYTICS, false);
}

void ServerAnalytics::Send(ServerLogChannel& channel, void (*again)()) {
    ServerLogChannel::UploadOptions options;
    const double left = sessionEndUntilMs - SteadyMs();
    if (left > 0) {
        // Still the session's end: what follows a batch is bounded by what is left of the deadline.
        options.sessionEnd = true;
        options.totalTimeoutMs = std::max(1L, static_cast<long>(left));
    }
    channel.Upload(again, options);
}

void ServerAnalytics::SendAnalyticsGameplayRequest() {
    if (!UploadAllowed() || !AnalyticsLevel().Loaded()) return;
    Send(AnalyticsLevel(), &SendAnalyticsGameplayRequest);
}

void ServerAnalytics::SendAnalyticsAdsRequest() {
    if (!UploadAllowed() || !AnalyticsAds().Loaded()) return;
    Send(AnalyticsAds(), &SendAnalyticsAdsRequest);
}

void ServerAnalytics::UploadAtSessionEnd() {
    if (!UploadAllowed()) {
        Engine::Debug::Log("ServerAnalytics: the session ends; uploads are not allowed, the records stay queued");
        return;
    }
    sessionEndUntilMs = SteadyMs() + static_cast<double>(SESSION_END_DEADLINE_MS);
    // Records of earlier runs count too: a channel not used yet in this run is loaded from its file.
    AnalyticsLevel().Load();
    AnalyticsAds().Load();
    Engine::Debug::Log("ServerAnalytics: the session ends; uploading " + std::to_string(AnalyticsLevel().Size()) +
                       " gameplay and " + std::to_string(AnalyticsAds().Size()) + " ad records");
    if (AnalyticsLevel().Size() > 0) SendAnalyticsGameplayRequest();
    if (AnalyticsAds().Size() > 0) SendAnalyticsAdsRequest();
}

void ServerAnalytics::FinishAtExit() {
    UploadAtSessionEnd();
#ifdef __EMSCRIPTEN__
    // A page's answers arrive only through its event loop, which a wait here would block.
    return;
#endif
    // A little past the requests' own deadline, so their time-out answers are
    // still taken. A refused identity met here heals here too: its
    // registration and the uploads under the new identity count as pending.
    const double until = SteadyMs() + static_cast<double>(SESSION_END_DEADLINE_MS) + 250.0;
    const auto pending = [] {
        return AnalyticsLevel().UploadInFlight() || AnalyticsAds().UploadInFlight() ||
               ZendrikSDK::SocialPlatforms::GameServices::RegisteringAnew();
    };
    while (pending() && SteadyMs() < until) {
        Engine::MainThreadDispatcher::Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (AnalyticsLevel().UploadInFlight() || AnalyticsAds().UploadInFlight())
        Engine::Debug::LogWarning("ServerAnalytics: an upload was still unanswered at exit; its records stay queued");
    WaitForWrites();
}

void ServerAnalytics::ListenForSessionEnd() {
    static bool listening = false;
    if (listening) return;
    listening = true;
    Engine::AppLifecycle::AddSessionEndListener([](Engine::AppLifecycle::SessionEnd why) {
        if (why == Engine::AppLifecycle::SessionEnd::Exit) {
            FinishAtExit();
        } else {
            UploadAtSessionEnd();
        }
    });
}

void ServerAnalytics::WaitForWrites() {
    AnalyticsAds().WaitForWrites();
    AnalyticsLevel().WaitForWrites();
}

void ServerAnalytics::ResetForTesting() {
    WaitForWrites();
    LogFolder().clear();
    event_count = 0;
    _isGameServicesInitialized = false;
    switchedOnBefore = false;
    switchedOnAs = -1;
    switchedOnProof = 0;
    sessionEndUntilMs = 0;
    AnalyticsAds().Reset(LOG_SERVICE_PATH());
    AnalyticsLevel().Reset(LOG_SERVICE_PATH());
}

}  // namespace Analytics
