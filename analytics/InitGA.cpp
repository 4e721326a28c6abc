/*
 * Lets one component start the SDK: Awake claims a file-level reference or asks for its own
 * removal, and Start initializes only for the holder.
 */
#include "analytics/InitGA.h"

#include "engine/core/WeakRef.h"
#include "engine/core/World.h"
#include "engine/data/TypeRegistry.h"
#include "platform/analytics/GameAnalyticsService.h"

namespace Analytics {
namespace {
Engine::WeakRef<InitGA> _instance;
}

void InitGA::Awake() {
    if (_instance) {
        Engine::World::Current().Destroy(this);
        return;
    }
    _instance = this;
    Engine::World::Current().DontDestroyOnLoad(gameObject);
}

void InitGA::Start() {
    // Compares identity, so a duplicate whose Start still runs does not initialize the SDK again.
    if (_instance.Get() == this) Platform::GameAnalyticsService::Initialize();
}

void InitGA::RegisterType() { Engine::TypeRegistry::Register<InitGA>("InitGA"); }

}  // namespace Analytics
