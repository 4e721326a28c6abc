#pragma once

namespace Platform {

/// Ad-type flags of the mediation calls; a call takes a bit set of them.
/// Every banner flag names the one banner format (the flag only says where
/// or how it is placed).
struct AdTypes {
    static constexpr int NONE = 0;
    static constexpr int INTERSTITIAL = 3;
    static constexpr int BANNER = 4;
    static constexpr int BANNER_BOTTOM = 8;
    static constexpr int BANNER_TOP = 16;
    static constexpr int BANNER_VIEW = 64;
    static constexpr int REWARDED_VIDEO = 128;
    static constexpr int ANY_BANNER = BANNER | BANNER_BOTTOM | BANNER_TOP | BANNER_VIEW;

    static constexpr bool HasInterstitial(int types) { return (types & INTERSTITIAL) != 0; }
    static constexpr bool HasBanner(int types) { return (types & ANY_BANNER) != 0; }
    static constexpr bool HasRewardedVideo(int types) { return (types & REWARDED_VIDEO) != 0; }
};

}  // namespace Platform
