#pragma once

namespace Platform {

/// What the ad-mediation stand-in has on screen, for its overlay.
struct AdView {
    bool bannerVisible = false;
    /// AdTypes::INTERSTITIAL or AdTypes::REWARDED_VIDEO while a full-screen
    /// ad is on screen, else AdTypes::NONE.
    int fullscreenType = 0;
    double remaining = 0.0;  // seconds until it ends by itself
    double length = 0.0;
};

}  // namespace Platform
