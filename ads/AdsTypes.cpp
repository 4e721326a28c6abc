/*
 * Runs the RegisterType of each advertising component, BaseAds before the adapters that name it as
 * their base.
 */
#include "ads/AdsTypes.h"

#include "ads/AdController.h"
#include "ads/BaseAds.h"
#include "ads/IronSourceIntances.h"
#include "ads/MaxInstances.h"
#include "ads/MopubInstances.h"

void RegisterAdsTypes() {
    AdController::RegisterType();
    BaseAds::RegisterType();
    IronSourceIntances::RegisterType();
    MaxInstances::RegisterType();
    MopubInstances::RegisterType();
}
