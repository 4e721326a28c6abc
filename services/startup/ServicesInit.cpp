/*
 * Keeps one instance alive across scene loads and, from that instance's Start, initializes the
 * GameServices singleton, or logs a warning when there is none.
 */
#include "services/startup/ServicesInit.h"

#include "engine/data/TypeRegistry.h"
#include "engine/log/Debug.h"
#include "services/others/ComponentSingletonSlot.h"
#include "services/social/GameServices.h"
#include "services/startup/KeepAcrossScenes.h"

namespace ZendrikSDK {
namespace {
// Held weakly, so once the kept instance is gone the next one to wake takes its place.
Engine::WeakRef<ServicesInit> firstServicesInit;
}  // namespace

void ServicesInit::Awake() { KeepFirstAcrossScenes(*this, firstServicesInit); }

void ServicesInit::Start() {
    if (!Others::IsLiveComponent(this)) return;  // a second copy of the first scene
    if (auto* services = ::ZendrikSDK::Singleton<SocialPlatforms::GameServices>::Instance()) {
        services->Initialize();
    } else {
        Engine::Debug::LogWarning("ServicesInit: no GameServices in the scene; the player is not registered");
    }
}

void ServicesInit::RegisterType() { Engine::TypeRegistry::Register<ServicesInit>("ServicesInit"); }

}  // namespace ZendrikSDK
