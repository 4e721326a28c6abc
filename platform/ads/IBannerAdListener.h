#pragma once

namespace Platform {

/// Receiver of the mediation SDK's banner callbacks. They may arrive on the
/// SDK's own thread.
class IBannerAdListener {
public:
    virtual ~IBannerAdListener() = default;
    virtual void onBannerLoaded(int height, bool isPrecache) = 0;
    virtual void onBannerFailedToLoad() = 0;
    virtual void onBannerShown() = 0;
    virtual void onBannerClicked() = 0;
    virtual void onBannerExpired() = 0;
};

}  // namespace Platform
