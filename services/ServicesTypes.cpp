#include "services/ServicesTypes.h"

#include "engine/data/TypeRegistry.h"
#include "services/social/GameServices.h"
#include "services/startup/DeeplinkTest.h"
#include "services/startup/SDKInitializer.h"
#include "services/startup/ServicesInit.h"

namespace ZendrikSDK {

void RegisterServicesTypes() {
    Engine::TypeRegistry::Register<SDKInitializer>("SDKInitializer").Field("initOrder", &SDKInitializer::initOrder);
    Engine::TypeRegistry::Register<SocialPlatforms::GameServices>("GameServices");
    Engine::TypeRegistry::Register<ServicesInit>("ServicesInit");
    Engine::TypeRegistry::Register<DeeplinkTest>("DeeplinkTest");
}

}  // namespace ZendrikSDK
