/*
 * Gives the ad callbacks consecutive values from 0 and turns each into its receiver slot's name by
 * indexing a table with that value.
 */
#pragma once
#include <string_view>

namespace Platform {

/// Every callback the mediation SDK delivers, per receiver in slot order.
enum class AdCallback {
    RewardedVideoLoaded,
    RewardedVideoFailedToLoad,
    RewardedVideoShowFailed,
    RewardedVideoShown,
    RewardedVideoFinished,
    RewardedVideoClosed,
    RewardedVideoExpired,
    RewardedVideoClicked,
    InterstitialLoaded,
    InterstitialFailedToLoad,
    InterstitialShowFailed,
    InterstitialShown,
    InterstitialClosed,
    // Clicked comes before Expired here, the reverse of the rewarded video group; the name table
    // keeps the same order.
    InterstitialClicked,
    InterstitialExpired,
    BannerLoaded,
    BannerFailedToLoad,
    BannerShown,
    BannerClicked,
    BannerExpired,
};

/// The receiver slot's name ("onRewardedVideoFinished"), as the state dump shows it.
constexpr std::string_view AdCallbackName(AdCallback callback) {
    // Must list the names in enum order: RewardedVideoFinished is 4, so NAMES[4] is
    // "onRewardedVideoFinished". An enumerator inserted without its name at the same place would
    // shift every later name.
    constexpr std::string_view NAMES[] = {
        "onRewardedVideoLoaded",     "onRewardedVideoFailedToLoad",
        "onRewardedVideoShowFailed", "onRewardedVideoShown",
        "onRewardedVideoFinished",   "onRewardedVideoClosed",
        "onRewardedVideoExpired",    "onRewardedVideoClicked",
        "onInterstitialLoaded",      "onInterstitialFailedToLoad",
        "onInterstitialShowFailed",  "onInterstitialShown",
        "onInterstitialClosed",      "onInterstitialClicked",
        "onInterstitialExpired",     "onBannerLoaded",
        "onBannerFailedToLoad",      "onBannerShown",
        "onBannerClicked",           "onBannerExpired",
    };
    return NAMES[static_cast<int>(callback)];
}

}  // namespace Platform
