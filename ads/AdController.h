#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "platform/ads/IBannerAdListener.h"
#include "platform/ads/IInterstitialAdListener.h"
#include "platform/ads/IRewardedVideoAdListener.h"

/// The game's only way to show advertisements. All state is class-wide; a
/// component in a scene brings the mediation SDK up once and is what the
/// SDK calls back. Game code reaches the operations through Instance().
///
/// SDK callbacks may arrive on the SDK's thread. The two that lead to game
/// code (rewarded video finished and closed) only queue a step on the
/// main-thread dispatcher; the others call the SDK or the analytics service
/// where they arrive.
class AdController : public Engine::Component,
                     public Platform::IRewardedVideoAdListener,
                     public Platform::IInterstitialAdListener,
                     public Platform::IBannerAdListener {
public:
    static void RegisterType();

    // Ad-type flags passed to the SDK.
    static constexpr int AD_INTERSTITIAL = 3;
    static constexpr int AD_BANNER = 4;
    static constexpr int AD_BANNER_BOTTOM = 8;
    static constexpr int AD_BANNER_VIEW = 64;
    static constexpr int AD_REWARDED_VIDEO = 128;
    static constexpr int AD_TYPES = AD_INTERSTITIAL | AD_BANNER_VIEW | AD_REWARDED_VIDEO;  // 195
    static constexpr const char* BANNER_PLACEMENT = "default";
    /// Why a rewarded video was asked for, written into its ad records ("placement").
    static constexpr const char* PLACEMENT_HINT = "hint";
    static constexpr const char* PLACEMENT_SKIP = "skip";
    static constexpr const char* PLACEMENT_UNLOCK = "unlock";
    /// Moves to a next level per interstitial request.
    static constexpr int INTERSTITIAL_EVERY = 3;

    static std::string appKey;
    static AdController* _instance;
    static std::function<void()> AdRewarded;
    static std::function<void()> AdClosed;
    static bool isInitialized;
    static bool isAppodealInitialized;

    /// The controller handle; a plain object (on no scene object) made on first use.
    static AdController* Instance();

    /// True when an interstitial was handed to the SDK for display.
    bool ShowInterstitial();
    /// `adRewarded` runs (on the main thread) only if the video plays to
    /// its end, `adClosed` when it is closed; neither runs if no video can
    /// be shown now. A non-empty `placement` (PLACEMENT_...) goes into the
    /// ad records of this show: its request, show, reward and click.
    void ShowRewardBasedVideo(std::function<void()> adRewarded, std::function<void()> adClosed,
                              const std::string& placement = "");
    bool RewardBasedVideoIsLoaded();
    void ShowBanner();
    void HideBanner();
    /// The one-time SDK set-up (only the first call does anything). The
    /// user-consent flag is the player's personalised-ads choice (always
    /// true while no choice is needed).
    void InitializeAppodeal();

    /// Hands the player's current personalised-ads choice to the SDK when it
    /// differs from the flag the SDK holds (run at every privacy change).
    static void FollowConsent();

    /// The interstitial cadence, for the gameplay controller's move to a
    /// next level (after the next level is created): counts the move and
    /// asks for an interstitial on every third one.
    static void OnMoveToNextLevel(std::int32_t& countLevelShowAds);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Rewarded video.
    void onRewardedVideoLoaded(bool precache) override;
    void onRewardedVideoFailedToLoad() override;
    void onRewardedVideoShowFailed() override;
    void onRewardedVideoShown() override;
    void onRewardedVideoFinished(double amount, std::string name) override;
    void onRewardedVideoClosed(bool finished) override;
    void onRewardedVideoExpired() override;
    void onRewardedVideoClicked() override;
    // Interstitial.
    void onInterstitialLoaded(bool isPrecache) override;
    void onInterstitialFailedToLoad() override;
    void onInterstitialShowFailed() override;
    void onInterstitialShown() override;
    void onInterstitialClosed() override;
    void onInterstitialClicked() override;
    void onInterstitialExpired() override;
    // Banner.
    void onBannerLoaded(int height, bool isPrecache) override;
    void onBannerFailedToLoad() override;
    void onBannerShown() override;
    void onBannerClicked() override;
    void onBannerExpired() override;

    /// Tests: the class-wide state of a fresh process (the handle is kept).
    static void ResetForTesting();
    /// Tests: where events go instead of the analytics service (empty: back to it).
    static void SetEventLoggerForTesting(std::function<void(const std::string&)> logger);

private:
    /// One event straight to the analytics service; anything it throws is dropped.
    static void LogEvent(const std::string& name);
};
