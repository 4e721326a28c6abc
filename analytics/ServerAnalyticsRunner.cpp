#include "analytics/ServerAnalyticsRunner.h"

#include "analytics/ServerAnalytics.h"
#include "analytics/serverlog/ServerLogChannel.h"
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
    if (!live || owner != world || live->IsDestroyed()) {
        Engine::GameObject* object = world->CreateObject("ServerAnalytics");
        world->DontDestroyOnLoad(object);
        live = Engine::AddComponentTo<ServerAnalyticsRunner>(*object);
        runner = live;
        owner = world;
    }
    return live;
}

Engine::Routine ServerAnalyticsRunner::UploadChannels() {
    co_await Engine::WaitForEndOfFrame{};
    ServerAnalytics::SendAnalyticsGameplayRequest();
    co_await Engine::WaitForNextFrame{};
    co_await Engine::WaitForEndOfFrame{};
    ServerAnalytics::SendAnalyticsAdsRequest();
}

Engine::Routine ServerAnalyticsRunner::UploadLeftovers() {
    co_await Engine::WaitUntil{[] { return ServerAnalytics::UploadAllowed(); }};
    co_await Engine::WaitForSeconds{ServerAnalytics::LEFTOVER_UPLOAD_DELAY};
    if (ServerAnalytics::AnalyticsLevel().Size() == 0 && ServerAnalytics::AnalyticsAds().Size() == 0) co_return;
    co_await Engine::WaitForEndOfFrame{};
    ServerAnalytics::SendAnalyticsGameplayRequest();
    co_await Engine::WaitForNextFrame{};
    co_await Engine::WaitForEndOfFrame{};
    ServerAnalytics::SendAnalyticsAdsRequest();
}

Engine::Routine ServerAnalyticsRunner::RetryLater(float seconds, std::function<void()> retry) {
    co_await Engine::WaitForSeconds{seconds};
    if (retry) retry();
}

}  // namespace Analytics
