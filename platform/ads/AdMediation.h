#pragma once
#include <string>

#include <nlohmann/json.hpp>

#include "platform/ads/AdSettings.h"
#include "platform/ads/AdValue.h"
#include "platform/ads/AdView.h"

namespace Platform {

class AdJournal;
class IBannerAdListener;
class IInterstitialAdListener;
class IRewardedVideoAdListener;
class ScriptedAdNetwork;

/// Stand-in for the ad-mediation SDK: class-wide calls, ad types as the bit
/// flags of AdTypes. It behaves like a network: after Initialize and with
/// automatic caching on it loads ads by itself after a delay, some requests
/// find no ad (fill rate), some loaded ads are precache ads, and callbacks
/// arrive on the SDK's own thread. Showing an interstitial or a rewarded
/// video puts a full-screen ad over the game (AdOverlay); the banner is a
/// strip along the bottom of the frame. Calls are safe from any thread.
class AdMediation {
public:
    /// The mediation's own name, as analytics records carry it.
    static constexpr const char* MEDIATION_NAME = "appodeal";
    /// Networks behind the stand-in: full ads and precache (fallback) ads.
    static constexpr const char* NETWORK_NAME = "standin";
    static constexpr const char* PRECACHE_NETWORK_NAME = "standin_precache";
    /// The stand-in's ad unit of each format (rewarded video wins over
    /// interstitial over banner when several flags are given; "" for none).
    static constexpr const char* INTERSTITIAL_UNIT = "standin-interstitial-1";
    static constexpr const char* REWARDED_VIDEO_UNIT = "standin-rewarded-1";
    static constexpr const char* BANNER_UNIT = "standin-banner-1";
    static const char* UnitOf(int adTypes);

    // The SDK's calls.
    static void DisableWriteExternalStoragePermissionCheck();
    static void DisableLocationPermissionCheck();
    /// Starts the network for the given ad types; a second call is ignored.
    static void Initialize(const std::string& appKey, int adTypes, bool hasConsent);
    /// The user-consent flag changed after Initialize (personalised ads allowed or not).
    static void UpdateConsent(bool hasConsent);
    /// The flag last given by Initialize or UpdateConsent (false before either).
    static bool HasConsent();
    /// The receivers are not owned; they must stay alive or be removed with RemoveCallbacks.
    static void SetBannerCallbacks(IBannerAdListener* listener);
    static void SetInterstitialCallbacks(IInterstitialAdListener* listener);
    static void SetRewardedVideoCallbacks(IRewardedVideoAdListener* listener);
    static void SetAutoCache(int adTypes, bool autoCache);
    static bool IsLoaded(int adTypes);
    /// True when the loaded ad of that type is a precache ad (a cheap fallback).
    static bool IsPrecache(int adTypes);
    /// Requests loading (or a full ad to replace a precache one).
    static void Cache(int adTypes);
    static bool Show(int adTypes);
    static bool Show(int adTypes, const std::string& placement);
    static void Hide(int adTypes);
    static bool CanShow(int adTypes);
    /// Network, revenue per showing (the settings' price) and currency of
    /// the ad of that format; the network of a loaded precache ad is the
    /// precache one.
    static AdValue ValueOf(int adTypes);

    // Set-up, tools and tests.
    /// Behaviour of the network; also resets it to a fresh process's state.
    static void Configure(const AdSettings& settings);
    static AdSettings Settings();
    /// A fresh process's state (uninitialised, no receivers, empty journal).
    static void Reset(const AdSettings& settings = {});
    static bool IsInitialized();
    /// Direct control of loads and callbacks (for scripted mode).
    static ScriptedAdNetwork* Scripted();
    static AdJournal& Journal();
    /// Loaded formats, settings and what is on screen, for the state dump.
    static nlohmann::json StateJson();
    /// Empties each slot that holds the given receiver (one going away);
    /// a delivery in progress to it completes first.
    static void RemoveCallbacks(IBannerAdListener* banner, IInterstitialAdListener* interstitial,
                                IRewardedVideoAdListener* rewarded);

    // Used by AdOverlay on the main thread.
    static void Tick(double gameTime);
    static AdView View();
    /// The close control: ends the full-screen ad (early, unless its time is up).
    static void CloseTapped();
    /// A tap on the ad itself (banner or full-screen card).
    static void AdTapped(bool banner);
};

}  // namespace Platform
