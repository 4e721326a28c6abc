#include "ads/AdsTypes.h"

#include "ads/AdController.h"
#include "ads/BaseAds.h"
#include "ads/IronSourceIntances.h"
#include "ads/MaxInstances.h"
#include "ads/MopubInstances.h"
#include "engine/data/TypeRegistry.h"

using Engine::TypeRegistry;

void RegisterAdsTypes() {
    TypeRegistry::Register<AdController>("AdController")
        .Method("ShowBanner", &AdController::ShowBanner)
        .Method("HideBanner", &AdController::HideBanner)
        .Method("InitializeAppodeal", &AdController::InitializeAppodeal);

    TypeRegistry::Register<BaseAds>("BaseAds")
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
    TypeRegistry::Register<IronSourceIntances>("IronSourceIntances").Base<BaseAds>();
    TypeRegistry::Register<MaxInstances>("MaxInstances").Base<BaseAds>();
    TypeRegistry::Register<MopubInstances>("MopubInstances").Base<BaseAds>();
}
