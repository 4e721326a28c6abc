#include "ads/AdController.h"

#include "ads/AdsAppKey.h"
#include "engine/core/GameObject.h"
#include "engine/log/Debug.h"
#include "engine/threading/MainThreadDispatcher.h"
#include "platform/ads/AdMediation.h"
#include "platform/analytics/AnalyticsService.h"

using Platform::AdMediation;

namespace {
std::function<void(const std::string&)>& EventLogger() {
    static std::function<void(const std::string&)> logger;
    return logger;
}
}  // namespace

std::string AdController::appKey = AdsAppKey();
AdController* AdController::_instance = nullptr;
std::function<void()> AdController::AdRewarded;
std::function<void()> AdController::AdClosed;
bool AdController::isInitialized = false;
bool AdController::isAppodealInitialized = false;

AdController* AdController::Instance() {
    // Lives for the process, like the rest of the class-wide state.
    if (!_instance) _instance = new AdController();
    return _instance;
}

bool AdController::ShowInterstitial() {
    if (!AdMediation::IsLoaded(AD_INTERSTITIAL) || AdMediation::IsPrecache(AD_INTERSTITIAL)) {
        AdMediation::Cache(AD_INTERSTITIAL);
        return false;
    }
    AdMediation::Show(AD_INTERSTITIAL);
    LogEvent("show_interstitial");
    return true;
}

void AdController::ShowRewardBasedVideo(std::function<void()> adRewarded, std::function<void()> adClosed) {
    if (!AdMediation::CanShow(AD_REWARDED_VIDEO)) return;
    AdRewarded = std::move(adRewarded);
    AdClosed = std::move(adClosed);
    AdMediation::Show(AD_REWARDED_VIDEO);
    LogEvent("show_rewarded");
}

bool AdController::RewardBasedVideoIsLoaded() { return AdMediation::CanShow(AD_REWARDED_VIDEO); }

void AdController::ShowBanner() {
    if (AdMediation::IsLoaded(AD_BANNER)) AdMediation::Show(AD_BANNER_BOTTOM, BANNER_PLACEMENT);
}

void AdController::HideBanner() { AdMediation::Hide(AD_BANNER); }

void AdController::InitializeAppodeal() {
    if (isAppodealInitialized) return;
    isAppodealInitialized = true;
    AdMediation::DisableWriteExternalStoragePermissionCheck();
    AdMediation::DisableLocationPermissionCheck();
    AdMediation::Initialize(appKey, AD_TYPES, true);
    AdMediation::SetBannerCallbacks(this);
    AdMediation::SetInterstitialCallbacks(this);
    AdMediation::SetRewardedVideoCallbacks(this);
    AdMediation::SetAutoCache(AD_TYPES, true);
}

void AdController::OnMoveToNextLevel(std::int32_t& countLevelShowAds) {
    countLevelShowAds = countLevelShowAds + 1;
    if (countLevelShowAds >= INTERSTITIAL_EVERY) {
        countLevelShowAds = 0;
        Instance()->ShowInterstitial();
    }
}

void AdController::Awake() {
    if (isInitialized) return;
    isInitialized = true;
    Engine::GameObject::DontDestroyOnLoad(gameObject);
}

void AdController::Start() { InitializeAppodeal(); }

void AdController::OnDestroy() {
    // The SDK keeps plain pointers to its receivers: one that goes away must
    // not be called any more (only happens when the app or a test ends).
    AdMediation::RemoveCallbacks(this, this, this);
}

void AdController::onRewardedVideoLoaded(bool) {}
void AdController::onRewardedVideoFailedToLoad() {}
void AdController::onRewardedVideoShowFailed() {}
void AdController::onRewardedVideoShown() {}

void AdController::onRewardedVideoFinished(double, std::string) {
    Engine::MainThreadDispatcher::Enqueue([] {
        Engine::Debug::Log("Get reward");
        // A copy: the action may start the next video, which replaces AdRewarded.
        if (auto action = AdRewarded) action();
    });
}

void AdController::onRewardedVideoClosed(bool) {
    Engine::MainThreadDispatcher::Enqueue([] {
        if (auto action = AdClosed) action();
    });
}

void AdController::onRewardedVideoExpired() {}
void AdController::onRewardedVideoClicked() { LogEvent("rewarded_clicked"); }

void AdController::onInterstitialLoaded(bool) {}
void AdController::onInterstitialFailedToLoad() {}
void AdController::onInterstitialShowFailed() {}
void AdController::onInterstitialShown() {}
void AdController::onInterstitialClosed() { AdMediation::Cache(AD_INTERSTITIAL); }
void AdController::onInterstitialClicked() { LogEvent("interstitial_clicked"); }
void AdController::onInterstitialExpired() { AdMediation::Cache(AD_INTERSTITIAL); }

void AdController::onBannerLoaded(int, bool) { ShowBanner(); }
void AdController::onBannerFailedToLoad() {}
void AdController::onBannerShown() {}
void AdController::onBannerClicked() { LogEvent("banner_clicked"); }
void AdController::onBannerExpired() {}

void AdController::LogEvent(const std::string& name) {
    try {
        if (const auto& logger = EventLogger()) logger(name);
        else Platform::AnalyticsService::LogEvent(name);
    } catch (...) {
        // Analytics must never break an ad flow.
    }
}

void AdController::ResetForTesting() {
    AdRewarded = nullptr;
    AdClosed = nullptr;
    isInitialized = false;
    isAppodealInitialized = false;
    appKey = AdsAppKey();
}

void AdController::SetEventLoggerForTesting(std::function<void(const std::string&)> logger) {
    EventLogger() = std::move(logger);
}
