#pragma once
#include <string>

#include "engine/core/Component.h"

class IAdsListener;

/// The state flags of one ad network's adapter. Loading and showing do
/// nothing here; network variants only say who they are.
class BaseAds : public Engine::Component {
public:
    static void RegisterType();

    IAdsListener* adsListener = nullptr;
    bool sdkInitialized = false;
    bool validated = false;
    bool isShownBanner = false;
    bool isBannerLoaded = false;
    bool loadBannerCalled = false;
    bool isInterstitialInitialized = false;
    bool isRewardedVideoInitialized = false;

protected:
    bool isInterstitialLoaded = false;
    bool isRewardedVideoLoaded = false;

public:
    bool isInterstitialLoading = false;
    bool isRewardedvideoLoading = false;
    bool isShowInterstitial = false;
    bool isShowRewardedVideo = false;
    bool gotRewarded = false;
    bool isUniqueBaseAds = false;

    virtual bool IsInterstitialAvailable();
    virtual bool IsRewardedVideoAvailable();
    /// Stores the owner and clears every flag but `validated`.
    virtual void InitAdsNetWork(IAdsListener* listener);
    virtual void InitBanner();
    virtual void InitInterstitial();
    virtual void InitRewadedVideo();
    virtual void LoadRewadedVideo();
    virtual void LoadInterstitial();
    virtual bool ShowRewadedVideo();
    virtual bool ShowInterstitial();
    virtual void ShowBanner(bool visible);
    virtual void OnInterstitialLoaded();
    virtual void OnInterstitialLoadFail();
    virtual std::string GetSource();
    virtual bool ValidateNetwork(std::string sourceCode);
    virtual void SetUniqueAds(bool unique);

    bool HasAdsShowing() const { return isShowInterstitial || isShowRewardedVideo; }

protected:
    /// Lower-case copy, for comparing source codes.
    static std::string ToLower(std::string text);
};
