/*
 * Calls the static RegisterType of each services component, so a new component type needs its own
 * line here to be registered.
 */
#include "services/ServicesTypes.h"

#include "services/social/GameServices.h"
#include "services/startup/DeeplinkTest.h"
#include "services/startup/SDKInitializer.h"
#include "services/startup/ServicesInit.h"

namespace ZendrikSDK {

void RegisterServicesTypes() {
    SDKInitializer::RegisterType();
    SocialPlatforms::GameServices::RegisterType();
    ServicesInit::RegisterType();
    DeeplinkTest::RegisterType();
}

}  // namespace ZendrikSDK
