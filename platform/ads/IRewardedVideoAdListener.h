#pragma once
#include <string>

namespace Platform {

/// Receiver of the mediation SDK's rewarded-video callbacks. They may arrive
/// on the SDK's own thread.
class IRewardedVideoAdListener {
public:
    virtual ~IRewardedVideoAdListener() = default;
    virtual void onRewardedVideoLoaded(bool precache) = 0;
    virtual void onRewardedVideoFailedToLoad() = 0;
    virtual void onRewardedVideoShowFailed() = 0;
    virtual void onRewardedVideoShown() = 0;
    virtual void onRewardedVideoFinished(double amount, std::string name) = 0;
    virtual void onRewardedVideoClosed(bool finished) = 0;
    virtual void onRewardedVideoExpired() = 0;
    virtual void onRewardedVideoClicked() = 0;
};

}  // namespace Platform
