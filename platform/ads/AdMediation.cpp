/*
 * Static front of the ad network: nearly each call passes straight to the one AdNetworkCore, which
 * holds the state and does the locking. What is added here is small: attaching the overlay that
 * draws the ads, journalling two permission calls that have no other effect, and naming the
 * network, price and unit of an ad. The overlay in turn is meant to drive the network through Tick
 * and View, and reports taps through CloseTapped and AdTapped.
 */
#include "platform/ads/AdMediation.h"

#include "engine/threading/MainThreadDispatcher.h"
#include "platform/ads/AdNetworkCore.h"
#include "platform/ads/AdOverlay.h"
#include "platform/ads/AdTypes.h"
#include "platform/ads/ScriptedAdNetwork.h"

namespace Platform {
namespace {
AdNetworkCore& Core() { return AdNetworkCore::Get(); }

// The overlay is a scene object, so only the main thread may create it.
void EnsureOverlay() {
    // On another thread this does nothing, so after an Initialize from a worker the overlay waits
    // for the next Initialize or Show made on the main thread.
    if (Engine::MainThreadDispatcher::IsMainThread()) AdOverlay::Attach();
}
}  // namespace

void AdMediation::DisableWriteExternalStoragePermissionCheck() {
    Core().Journal().RecordCall("DisableWriteExternalStoragePermissionCheck");
}

void AdMediation::DisableLocationPermissionCheck() { Core().Journal().RecordCall("DisableLocationPermissionCheck"); }

void AdMediation::Initialize(const std::string& appKey, int adTypes, bool hasConsent) {
    Core().Initialize(appKey, adTypes, hasConsent);
    EnsureOverlay();
}

void AdMediation::SetBannerCallbacks(IBannerAdListener* listener) { Core().SetListener(listener); }
void AdMediation::SetInterstitialCallbacks(IInterstitialAdListener* listener) { Core().SetListener(listener); }
void AdMediation::SetRewardedVideoCallbacks(IRewardedVideoAdListener* listener) { Core().SetListener(listener); }
void AdMediation::SetAutoCache(int adTypes, bool autoCache) { Core().SetAutoCache(adTypes, autoCache); }
bool AdMediation::IsLoaded(int adTypes) { return Core().IsLoaded(adTypes); }
bool AdMediation::IsPrecache(int adTypes) { return Core().IsPrecache(adTypes); }
void AdMediation::Cache(int adTypes) { Core().Cache(adTypes); }
bool AdMediation::Show(int adTypes) { return Show(adTypes, {}); }

bool AdMediation::Show(int adTypes, const std::string& placement) {
    // Attached before the core is asked, so even a Show that returns false has tried to attach the
    // overlay.
    EnsureOverlay();
    return Core().Show(adTypes, placement);
}

void AdMediation::Hide(int adTypes) { Core().Hide(adTypes); }
bool AdMediation::CanShow(int adTypes) { return Core().CanShow(adTypes); }

AdValue AdMediation::ValueOf(int adTypes) {
    // HoldsPrecache gives the same answer as IsPrecache but leaves no journal entry, so asking for
    // the value does not look like a call made by the game.
    return {Core().HoldsPrecache(adTypes) ? PRECACHE_NETWORK_NAME : NETWORK_NAME, Core().Settings().adPrice,
            AdSettings::AD_CURRENCY};
}

const char* AdMediation::UnitOf(int adTypes) {
    // The tests run in the same order as AdNetworkCore::FullscreenOrBannerFormat, so the unit
    // named is that of the format a Show with the same flags would pick.
    if ((adTypes & AdTypes::REWARDED_VIDEO) != 0) return REWARDED_VIDEO_UNIT;
    if (AdTypes::HasInterstitial(adTypes)) return INTERSTITIAL_UNIT;
    if (AdTypes::HasBanner(adTypes)) return BANNER_UNIT;
    return "";
}

void AdMediation::Configure(const AdSettings& settings) { Core().Reset(settings); }
AdSettings AdMediation::Settings() { return Core().Settings(); }
void AdMediation::Reset(const AdSettings& settings) { Core().Reset(settings); }
bool AdMediation::IsInitialized() { return Core().IsInitialized(); }
void AdMediation::UpdateConsent(bool hasConsent) { Core().UpdateConsent(hasConsent); }
bool AdMediation::HasConsent() { return Core().HasConsent(); }

ScriptedAdNetwork* AdMediation::Scripted() {
    // Created on the first call and shared from then on, so the pointer is never null and the
    // caller must not delete it.
    static ScriptedAdNetwork scripted;
    return &scripted;
}

AdJournal& AdMediation::Journal() { return Core().Journal(); }
nlohmann::json AdMediation::StateJson() { return Core().StateJson(); }

void AdMediation::RemoveCallbacks(IBannerAdListener* banner, IInterstitialAdListener* interstitial,
                                  IRewardedVideoAdListener* rewarded) {
    Core().RemoveListeners(banner, interstitial, rewarded);
}

void AdMediation::Tick(double gameTime) { Core().Tick(gameTime); }
AdView AdMediation::View() { return Core().View(); }
void AdMediation::CloseTapped() { Core().CloseFullscreen(); }
void AdMediation::AdTapped(bool banner) { Core().ClickAd(banner); }

}  // namespace Platform
