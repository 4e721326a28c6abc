/*
 * Gives ad-network adapters their neutral behaviour: load and show steps that do nothing,
 * availability queries that read flags, and a reset of those flags when an owner is attached.
 * Nothing in this class turns a loaded flag on, so by itself it reports no ad as available.
 * GetSource is virtual, so shared code such as SetUniqueAds logs the name of the actual adapter.
 */
#include "ads/BaseAds.h"

#include <algorithm>
#include <cctype>

#include "engine/data/TypeRegistry.h"
#include "engine/log/Debug.h"

bool BaseAds::IsInterstitialAvailable() { return isInterstitialLoaded; }
bool BaseAds::IsRewardedVideoAvailable() { return isRewardedVideoLoaded; }

void BaseAds::InitAdsNetWork(IAdsListener* listener) {
    // A plain pointer that is not owned: nothing here deletes the listener.
    adsListener = listener;
    sdkInitialized = false;
    isShownBanner = false;
    isBannerLoaded = false;
    loadBannerCalled = false;
    isInterstitialInitialized = false;
    isRewardedVideoInitialized = false;
    isInterstitialLoaded = false;
    isRewardedVideoLoaded = false;
    isInterstitialLoading = false;
    isRewardedvideoLoading = false;
    isShowInterstitial = false;
    isShowRewardedVideo = false;
    gotRewarded = false;
    isUniqueBaseAds = false;
}

void BaseAds::InitBanner() {}
void BaseAds::InitInterstitial() {}
void BaseAds::InitRewadedVideo() {}
void BaseAds::LoadRewadedVideo() {}
void BaseAds::LoadInterstitial() {}
bool BaseAds::ShowRewadedVideo() { return false; }
bool BaseAds::ShowInterstitial() { return false; }
void BaseAds::ShowBanner(bool) {}
void BaseAds::OnInterstitialLoaded() {}
void BaseAds::OnInterstitialLoadFail() {}
std::string BaseAds::GetSource() { return "BaseAds"; }
// The base class stands for no network, so it rejects every code.
bool BaseAds::ValidateNetwork(std::string) { return false; }

void BaseAds::SetUniqueAds(bool unique) {
    Engine::Debug::Log(GetSource() + " is unique ads " + (unique ? "True" : "False"));
    // InitAdsNetWork sets this back to false, so a value meant to last must be set after it.
    isUniqueBaseAds = unique;
}

std::string BaseAds::ToLower(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char can hold for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

void BaseAds::RegisterType() {
    // The listener and the two protected loaded flags are not registered as fields; they exist
    // only as run-time state.
    Engine::TypeRegistry::Register<BaseAds>("BaseAds")
        .Field("sdkInitialized", &BaseAds::sdkInitialized)
        .Field("validated", &BaseAds::validated)
        .Field("isShownBanner", &BaseAds::isShownBanner)
        .Field("isBannerLoaded", &BaseAds::isBannerLoaded)
        .Field("loadBannerCalled", &BaseAds::loadBannerCalled)
        .Field("isInterstitialInitialized", &BaseAds::isInterstitialInitialized)
        .Field("isRewardedVideoInitialized", &BaseAds::isRewardedVideoInitialized)
        .Field("isInterstitialLoading", &BaseAds::isInterstitialLoading)
        .Field("isRewardedvideoLoading", &BaseAds::isRewardedvideoLoading)
        .Field("isShowInterstitial", &BaseAds::isShowInterstitial)
        .Field("isShowRewardedVideo", &BaseAds::isShowRewardedVideo)
        .Field("gotRewarded", &BaseAds::gotRewarded)
        .Field("isUniqueBaseAds", &BaseAds::isUniqueBaseAds)
        .Method("SetUniqueAds", &BaseAds::SetUniqueAds);
}
