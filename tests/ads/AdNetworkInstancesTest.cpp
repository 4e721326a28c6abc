/*
 * Checks the ad network classes without any SDK: how BaseAds resets its state, which source code
 * each network accepts, and that the types can be found by name for scene data. The tests share no
 * state of their own.
 */
#include <gtest/gtest.h>

#include "ads/AdsTypes.h"
#include "ads/BaseAds.h"
#include "ads/IronSourceIntances.h"
#include "ads/MaxInstances.h"
#include "ads/MopubInstances.h"
#include "ads/StringConstants.h"
#include "engine/data/TypeRegistry.h"

namespace {

// The loaded flags can't be set from outside BaseAds, so a subclass turns them on.
class ProbeAds : public BaseAds {
public:
    void SetLoaded() { isInterstitialLoaded = isRewardedVideoLoaded = true; }
};

TEST(AdNetworkInstancesTest, InitKeepsOnlyValidated) {
    ProbeAds ads;
    // Every flag starts as true, so one that is false afterwards was cleared by InitAdsNetWork.
    ads.validated = ads.sdkInitialized = ads.isShowInterstitial = ads.gotRewarded = ads.isUniqueBaseAds = true;
    ads.SetLoaded();
    EXPECT_TRUE(ads.HasAdsShowing());
    ads.InitAdsNetWork(nullptr);
    EXPECT_TRUE(ads.validated);
    EXPECT_FALSE(ads.sdkInitialized || ads.isShowInterstitial || ads.gotRewarded || ads.isUniqueBaseAds);
    EXPECT_FALSE(ads.IsInterstitialAvailable() || ads.IsRewardedVideoAvailable());
    EXPECT_FALSE(ads.HasAdsShowing());
}

TEST(AdNetworkInstancesTest, ValidateNetworkBySourceCode) {
    BaseAds base;
    IronSourceIntances ironSource;
    MaxInstances max;
    MopubInstances mopub;
    struct Case {
        BaseAds* ads;
        const char* code;
        bool valid;
    };
    // A network accepts its own code in full: "max" fails where "MaxAppLovin" passes. The base
    // class refuses even "BaseAds", the name it reports as its source.
    const Case cases[] = {
        {&ironSource, "IronSource", true}, {&mopub, "IronSource", false}, {&base, "IronSource", false},
        {&base, "BaseAds", false},         {&max, "MaxAppLovin", true},   {&max, "max", false},
        {&mopub, "MOPUB", true},           {&ironSource, "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.ads->ValidateNetwork(c.code), c.valid) << c.ads->GetSource() << " " << c.code;
    EXPECT_EQ(base.GetSource(), "BaseAds");
    EXPECT_EQ(ironSource.GetSource(), IronSourceIntances::SOURCE);
    EXPECT_FALSE(base.ShowInterstitial() || base.ShowRewadedVideo());
}

TEST(AdNetworkInstancesTest, RegisteredForSceneData) {
    // Find knows these names only after registration.
    RegisterAdsTypes();
    for (const char* name : {"AdController", "BaseAds", "IronSourceIntances", "MaxInstances", "MopubInstances"})
        EXPECT_NE(Engine::TypeRegistry::Find(name), nullptr) << name;
    EXPECT_STREQ(StringConstants::RC_ENABLE_SERVER_ANALYTICS, "enable_server_analytics");
}

}  // namespace
