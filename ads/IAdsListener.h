#pragma once
#include <string>

/// How an ad-network adapter reports to its owner; each call names the
/// adapter by its source code.
class IAdsListener {
public:
    virtual ~IAdsListener() = default;
    virtual void OnInterstitialLoadFail(std::string source) = 0;
    virtual void OnInterstitialSuccess(std::string source) = 0;
    virtual void OnInterstitialFail(std::string source) = 0;
    virtual void OnRewardedAdsLoadFail(std::string source) = 0;
    virtual void OnRewardedAdsClose(std::string source, bool gotRewarded) = 0;
    virtual void OnRewardedAdsFail(std::string source) = 0;
    virtual void OnBannerLoadFail(std::string source) = 0;
    virtual void OnAllSdkInitalized(std::string source) = 0;
};
