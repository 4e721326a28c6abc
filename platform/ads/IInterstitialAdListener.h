#pragma once

namespace Platform {

/// Receiver of the mediation SDK's interstitial callbacks. They may arrive
/// on the SDK's own thread.
class IInterstitialAdListener {
public:
    virtual ~IInterstitialAdListener() = default;
    virtual void onInterstitialLoaded(bool isPrecache) = 0;
    virtual void onInterstitialFailedToLoad() = 0;
    virtual void onInterstitialShowFailed() = 0;
    virtual void onInterstitialShown() = 0;
    virtual void onInterstitialClosed() = 0;
    virtual void onInterstitialClicked() = 0;
    virtual void onInterstitialExpired() = 0;
};

}  // namespace Platform
