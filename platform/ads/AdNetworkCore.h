#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/ads/AdCallback.h"
#include "platform/ads/AdJournal.h"
#include "platform/ads/AdSettings.h"
#include "platform/ads/AdView.h"

namespace Platform {

class IBannerAdListener;
class IInterstitialAdListener;
class IRewardedVideoAdListener;

/// Private to platform/ads: the simulated ad network behind AdMediation and
/// ScriptedAdNetwork.
///
/// Automatic mode: every timed event (a load finishing, a callback to
/// deliver) waits in a queue ordered by game time. Each frame the overlay
/// hands the clock over (Tick); when something is due, the SDK thread runs
/// it while the main thread waits. Callbacks therefore arrive on the SDK
/// thread, yet a run with a fixed time step is repeatable frame for frame.
/// Scripted mode: no thread and no clock-driven events; the caller's thread
/// delivers each callback at once.
class AdNetworkCore {
public:
    enum Format { INTERSTITIAL_FORMAT = 0, BANNER_FORMAT = 1, REWARDED_FORMAT = 2, FORMAT_COUNT = 3 };
    static constexpr int BANNER_HEIGHT = 100;  // frame pixels, at the bottom of 720x1280
    static constexpr double REWARD_AMOUNT = 1.0;
    static constexpr const char* REWARD_NAME = "reward";

    static AdNetworkCore& Get();
    ~AdNetworkCore();

    void Reset(const AdSettings& settings);
    AdSettings Settings() const;
    AdJournal& Journal() { return journal; }

    // Mediation calls.
    void Initialize(const std::string& appKey, int adTypes, bool hasConsent);
    bool IsInitialized() const;
    void UpdateConsent(bool consent);
    bool HasConsent() const;
    void SetListener(IBannerAdListener* listener);
    void SetListener(IInterstitialAdListener* listener);
    void SetListener(IRewardedVideoAdListener* listener);
    void RemoveListeners(IBannerAdListener* banner, IInterstitialAdListener* interstitial,
                         IRewardedVideoAdListener* rewarded);
    void SetAutoCache(int adTypes, bool autoCache);
    bool IsLoaded(int adTypes) const;
    bool IsPrecache(int adTypes) const;
    void Cache(int adTypes);
    bool Show(int adTypes, const std::string& placement);
    void Hide(int adTypes);
    bool CanShow(int adTypes) const;
    /// Whether a loaded precache ad fills that format; not journaled (it only
    /// describes the ad, the game never asks it).
    bool HoldsPrecache(int adTypes) const;

    // Overlay and tools.
    void Tick(double gameTime);
    AdView View() const;
    void CloseFullscreen();
    void ClickAd(bool banner);
    nlohmann::json StateJson() const;

    // Scripted control (acts at once, delivers on the calling thread).
    void CompleteLoad(int adTypes, bool precache);
    void FailLoad(int adTypes);
    void Expire(int adTypes);
    bool EndFullscreen(int format, bool toTheEnd);
    void Deliver(AdCallback callback, bool flag);

private:
    struct Slot {
        bool loaded = false;
        bool precache = false;
        bool loading = false;
        bool autoCache = false;
    };
    struct Screen {
        bool active = false;
        int format = INTERSTITIAL_FORMAT;
        double start = 0.0;
        double length = 0.0;
    };
    struct Delivery {
        AdCallback callback;
        bool flag = false;
    };
    struct Pending {
        double due;
        std::uint64_t order;
        std::function<void()> work;
        std::uint64_t earliestTick = 0;  // not run by an earlier tick, whatever `due` says
    };
    using Lock = std::unique_lock<std::mutex>;

    AdNetworkCore() = default;
    static std::vector<int> FormatsOf(int adTypes);
    static int FullscreenOrBannerFormat(int adTypes);
    bool FormatReady(int format) const;  // initialised for that format
    void StartLoadLocked(int format, double delay);
    void FinishLoad(int format, std::uint64_t generation);
    void EndFullscreenLocked(bool toTheEnd, std::vector<Delivery>& out);
    /// Auto mode: queue for the SDK thread now; scripted: deliver on this thread.
    void Emit(Lock& lock, std::vector<Delivery> deliveries);
    void DeliverNow(const Delivery& d);
    void StartThreadLocked();
    void StopThread();
    void ThreadMain();
    /// Runs the work due by now that `target` may run (the lock is released around each item).
    void RunDueLocked(Lock& lock, std::uint64_t target);
    void Push(double due, std::function<void()> work, std::uint64_t earliestTick = 0);
    std::string ThreadName() const;

    mutable std::mutex mutex;
    std::condition_variable workCv;
    std::condition_variable doneCv;
    AdSettings settings;
    std::mt19937 rng{1};
    bool initialized = false;
    int initializedTypes = 0;
    bool hasConsent = false;
    Slot slots[FORMAT_COUNT];
    bool bannerVisible = false;
    Screen screen;
    double clock = 0.0;
    std::vector<Pending> pending;  // a heap on (due, order)
    std::uint64_t order = 0;
    std::uint64_t generation = 0;

    std::thread sdkThread;
    std::thread::id sdkThreadId;
    bool stopping = false;
    std::uint64_t tickRequested = 0;
    std::uint64_t tickDone = 0;
    // Without threads (ThreadSupport) the ticking thread runs the SDK's work itself.
    bool inlineSdk = false;
    bool inlineTickRunning = false;

    // Receivers: changed and called under this lock, so a receiver that goes
    // away waits for a delivery in progress. Recursive because a callback may
    // make a call that delivers at once (scripted mode).
    std::recursive_mutex deliverMutex;
    IBannerAdListener* bannerListener = nullptr;
    IInterstitialAdListener* interstitialListener = nullptr;
    IRewardedVideoAdListener* rewardedListener = nullptr;

    mutable AdJournal journal;  // queries are recorded too
};

}  // namespace Platform
