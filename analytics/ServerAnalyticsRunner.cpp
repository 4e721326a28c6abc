/*
 * Finds or makes the one component that runs the log's timed routines, remembering it across calls
 * together with the World it was made in.
 */
#include "analytics/ServerAnalyticsRunner.h"

#include "engine/core/AttachComponent.h"
#include "engine/core/WeakRef.h"
#include "engine/core/World.h"

namespace Analytics {

ServerAnalyticsRunner* ServerAnalyticsRunner::Get() {
    static Engine::WeakRef<ServerAnalyticsRunner> runner;
    static Engine::World* owner = nullptr;
    Engine::World* world = Engine::World::CurrentOrNull();
    if (!world) return nullptr;
    ServerAnalyticsRunner* live = runner.Get();
    // A runner is reused only while it is alive and its World is still the current one; a change
    // of World therefore makes a new one.
    if (!live || owner != world || live->IsDestroyed()) {
        Engine::GameObject* object = world->CreateObject("ServerAnalytics");
        world->DontDestroyOnLoad(object);
        live = Engine::AddComponentTo<ServerAnalyticsRunner>(*object);
        runner = live;
        owner = world;
    }
    return live;
}

Engine::Routine ServerAnalyticsRunner::RetryLater(float seconds, std::function<void()> retry) {
    co_await Engine::WaitForSeconds{seconds};
    if (retry) retry();
}

}  // namespace Analytics
