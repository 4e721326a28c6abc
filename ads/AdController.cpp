#include "ads/AdController.h"

#include <mutex>

#include "ads/AdsAppKey.h"
#include "analytics/ServerAnalytics.h"
#include "engine/core/World.h"
#include "engine/data/TypeRegistry.h"
#include "engine/log/Debug.h"
#include "engine/threading/MainThreadDispatcher.h"
#include "platform/ads/AdMediation.h"
#include "platform/analytics/AnalyticsService.h"
#include "services/privacy/Privacy.h"

using Analytics::AdRequestType;
using Analytics::AdType;
using Platform::AdMediation;

namespace {
// A record for the server event log: the format's ad unit, and revenue only
// where an ad earns it (an impression, a reward); every other state records 0.
// The ad's value is read where the callback arrives; the record is made on
// the main thread, in the order things happened (every record goes through
// the dispatcher's one queue).
void LogAdRecord(AdType type, AdRequestType state, int sdkType, std::string placement = {}) {
    const Platform::AdValue value = AdMediation::ValueOf(sdkType);
    const std::string unit = AdMediation::UnitOf(sdkType);
    const bool earns = state == AdRequestType::impression || state == AdRequestType::canreachreward;
    const double revenue = earns ? value.revenue : 0.0;
    Engine::MainThreadDispatcher::Enqueue([type, state, value, unit, revenue, placement = std::move(placement)] {
        try {
            (void)Analytics::ServerAnalytics::LogAnalyticsAds(unit, AdMediation::MEDIATION_NAME, value.network, type,
                                                              state, revenue, value.currency, placement);
        } catch (...) {
            // Analytics must never break an ad flow.
        }
    });
}

// The placement of the rewarded show under way: set on the main thread when
// the show starts, read where the SDK's callbacks arrive (maybe its thread).
// Loads are the SDK's own caching, not part of a show, so they carry none.
std::mutex& PlacementMutex() {
    static std::mutex mutex;
    return mutex;
}
std::string& ShowPlacement() {
    static std::string placement;
    return placement;
}
std::string CurrentPlacement() {
    const std::lock_guard<std::mutex> lock(PlacementMutex());
    return ShowPlacement();
}
void SetPlacement(std::string placement) {
    const std::lock_guard<std::mutex> lock(PlacementMutex());
    ShowPlacement() = std::move(placement);
}

// The handler that hands each change of the player's ad choice to the SDK.
int& ConsentHandler() {
    static int id = 0;
    return id;
}

bool PersonalisedAdsAllowed() { return ZendrikSDK::Privacy::Allows(ZendrikSDK::ConsentPurpose::PersonalisedAds); }

// A static inside a function is made on first use, so it is ready even if another file's static
// initialization logs an event. An empty function means that LogEvent uses the analytics service.
std::function<void(const std::string&)>& EventLogger() {
    static std::function<void(const std::string&)> logger;
    return logger;
}
}  // namespace

// Filled during static initialization and read once by InitializeAppodeal; a change made after
// that set-up does not reach the SDK.
std::string AdController::appKey = AdsAppKey();
// Only Instance() assigns this, so it is a different object from the scene component. Calls
// through either one agree because the state they use is static.
AdController* AdController::_instance = nullptr;
// Stays set after it has run; the next rewarded video that is accepted replaces it together with
// AdClosed.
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
    LogAdRecord(AdType::inter, AdRequestType::request, AD_INTERSTITIAL);
    // A precache ad counts as not ready: it is passed over and a new load is requested instead.
    if (!AdMediation::IsLoaded(AD_INTERSTITIAL) || AdMediation::IsPrecache(AD_INTERSTITIAL)) {
        // This only prepares a later call. When the ad arrives, onInterstitialLoaded logs it and
        // does not show it.
        AdMediation::Cache(AD_INTERSTITIAL);
        return false;
    }
    AdMediation::Show(AD_INTERSTITIAL);
    LogEvent("show_interstitial");
    return true;
}

void AdController::ShowRewardBasedVideo(std::function<void()> adRewarded, std::function<void()> adClosed,
                                        const std::string& placement) {
    LogAdRecord(AdType::videorewarded, AdRequestType::request, AD_REWARDED_VIDEO, placement);
    if (!AdMediation::CanShow(AD_REWARDED_VIDEO)) return;
    AdRewarded = std::move(adRewarded);
    AdClosed = std::move(adClosed);
    // Before the show: its first callback may arrive inside Show.
    SetPlacement(placement);
    AdMediation::Show(AD_REWARDED_VIDEO);
    LogEvent("show_rewarded");
}

bool AdController::RewardBasedVideoIsLoaded() { return AdMediation::CanShow(AD_REWARDED_VIDEO); }

void AdController::ShowBanner() {
    // Three banner flags are in use: the load check and HideBanner take AD_BANNER (4), Show takes
    // AD_BANNER_BOTTOM (8), and set-up takes AD_BANNER_VIEW (64) as part of AD_TYPES. If nothing
    // is loaded the call does nothing; onBannerLoaded makes it again later.
    if (AdMediation::IsLoaded(AD_BANNER)) AdMediation::Show(AD_BANNER_BOTTOM, BANNER_PLACEMENT);
}

void AdController::HideBanner() { AdMediation::Hide(AD_BANNER); }

void AdController::InitializeAppodeal() {
    if (isAppodealInitialized) return;
    isAppodealInitialized = true;
    AdMediation::DisableWriteExternalStoragePermissionCheck();
    AdMediation::DisableLocationPermissionCheck();
    AdMediation::Initialize(appKey, AD_TYPES, PersonalisedAdsAllowed());
    if (ConsentHandler() == 0) ConsentHandler() = ZendrikSDK::Privacy::OnChanged.Add([] { FollowConsent(); });
    AdMediation::SetBannerCallbacks(this);
    AdMediation::SetInterstitialCallbacks(this);
    AdMediation::SetRewardedVideoCallbacks(this);
    AdMediation::SetAutoCache(AD_TYPES, true);
}

void AdController::FollowConsent() {
    if (!isAppodealInitialized) return;
    const bool consent = PersonalisedAdsAllowed();
    if (consent != AdMediation::HasConsent()) AdMediation::UpdateConsent(consent);
}

void AdController::OnMoveToNextLevel(std::int32_t& countLevelShowAds) {
    countLevelShowAds = countLevelShowAds + 1;
    // The caller owns the counter. From 0, the moves give 1, 2, then 3, which resets it to 0 and
    // makes the request. Using >= also brings a counter that is already too high back into the
    // cycle: 7 becomes 8 and is reset.
    if (countLevelShowAds >= INTERSTITIAL_EVERY) {
        // Reset whether or not an interstitial can be shown, so a request that finds none waits
        // three more moves.
        countLevelShowAds = 0;
        Instance()->ShowInterstitial();
    }
}

void AdController::Awake() {
    // The flag is class-wide: a second component returns here without being kept across scene
    // loads, and its Start ends at the similar check in InitializeAppodeal.
    if (isInitialized) return;
    isInitialized = true;
    Engine::World::Current().DontDestroyOnLoad(gameObject);
}

void AdController::Start() { InitializeAppodeal(); }

void AdController::OnDestroy() {
    // The SDK keeps plain pointers to its receivers: one that goes away must
    // not be called any more (only happens when the app or a test ends).
    AdMediation::RemoveCallbacks(this, this, this);
}

void AdController::onRewardedVideoLoaded(bool) {
    LogAdRecord(AdType::videorewarded, AdRequestType::loadsuccess, AD_REWARDED_VIDEO);
}
void AdController::onRewardedVideoFailedToLoad() {
    LogAdRecord(AdType::videorewarded, AdRequestType::loadfail, AD_REWARDED_VIDEO);
}
void AdController::onRewardedVideoShowFailed() { SetPlacement({}); }
void AdController::onRewardedVideoShown() {
    LogAdRecord(AdType::videorewarded, AdRequestType::show, AD_REWARDED_VIDEO, CurrentPlacement());
}

void AdController::onRewardedVideoFinished(double, std::string) {
    LogAdRecord(AdType::videorewarded, AdRequestType::canreachreward, AD_REWARDED_VIDEO, CurrentPlacement());
    Engine::MainThreadDispatcher::Enqueue([] {
        Engine::Debug::Log("Get reward");
        // A copy: the action may start the next video, which replaces AdRewarded.
        if (auto action = AdRewarded) action();
    });
}

void AdController::onRewardedVideoClosed(bool) {
    SetPlacement({});
    Engine::MainThreadDispatcher::Enqueue([] {
        if (auto action = AdClosed) action();
    });
}

void AdController::onRewardedVideoExpired() {}
void AdController::onRewardedVideoClicked() {
    LogAdRecord(AdType::videorewarded, AdRequestType::clickad, AD_REWARDED_VIDEO, CurrentPlacement());
    LogEvent("rewarded_clicked");
}

void AdController::onInterstitialLoaded(bool) {
    LogAdRecord(AdType::inter, AdRequestType::loadsuccess, AD_INTERSTITIAL);
}
void AdController::onInterstitialFailedToLoad() {
    LogAdRecord(AdType::inter, AdRequestType::loadfail, AD_INTERSTITIAL);
}
void AdController::onInterstitialShowFailed() {}
void AdController::onInterstitialShown() { LogAdRecord(AdType::inter, AdRequestType::show, AD_INTERSTITIAL); }
// Asks for the next ad right away; otherwise the next ShowInterstitial could find nothing loaded
// and only start the load.
void AdController::onInterstitialClosed() { AdMediation::Cache(AD_INTERSTITIAL); }
void AdController::onInterstitialClicked() {
    LogAdRecord(AdType::inter, AdRequestType::clickad, AD_INTERSTITIAL);
    LogEvent("interstitial_clicked");
}
void AdController::onInterstitialExpired() { AdMediation::Cache(AD_INTERSTITIAL); }

void AdController::onBannerLoaded(int, bool) {
    LogAdRecord(AdType::banner, AdRequestType::loadsuccess, AD_BANNER);
    // A ShowBanner call that came before the banner was loaded did nothing, so the banner is put
    // up from here.
    ShowBanner();
}
void AdController::onBannerFailedToLoad() { LogAdRecord(AdType::banner, AdRequestType::loadfail, AD_BANNER); }
void AdController::onBannerShown() { LogAdRecord(AdType::banner, AdRequestType::show, AD_BANNER); }
void AdController::onBannerClicked() {
    LogAdRecord(AdType::banner, AdRequestType::clickad, AD_BANNER);
    LogEvent("banner_clicked");
}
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
    SetPlacement({});
    isInitialized = false;
    isAppodealInitialized = false;
    appKey = AdsAppKey();
    if (ConsentHandler() != 0) ZendrikSDK::Privacy::OnChanged.Remove(ConsentHandler());
    ConsentHandler() = 0;
}

void AdController::SetEventLoggerForTesting(std::function<void(const std::string&)> logger) {
    EventLogger() = std::move(logger);
}

void AdController::RegisterType() {
    Engine::TypeRegistry::Register<AdController>("AdController")
        .Method("ShowBanner", &AdController::ShowBanner)
        .Method("HideBanner", &AdController::HideBanner)
        .Method("InitializeAppodeal", &AdController::InitializeAppodeal);
}
