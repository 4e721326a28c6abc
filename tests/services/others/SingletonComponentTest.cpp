/*
 * Runs two singleton bases against a world of game objects. Both give the latest component created
 * and fall back to an older one when that is destroyed; they differ when none is left, where one
 * gives null and the other makes a new object. Most tests therefore put a World on the stack
 * first, and its end also ends the components in it.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "services/Singleton.h"
#include "services/others/Singleton.h"
#include "tests/support/LogCapture.h"

namespace {

class SceneService : public ZendrikSDK::Singleton<SceneService> {};
class OnDemandManager : public ZendrikSDK::Others::Singleton<OnDemandManager> {};

TEST(SceneSingleton, TracksTheLiveComponent) {
    Engine::World world;
    EXPECT_EQ(SceneService::Instance(), nullptr);

    auto* first = Engine::GameObject::Create("first")->AddComponent<SceneService>();
    EXPECT_EQ(SceneService::Instance(), first);
    auto* second = Engine::GameObject::Create("second")->AddComponent<SceneService>();
    EXPECT_EQ(SceneService::Instance(), second);  // the latest created wins

    // The recorded one destroyed: the remaining one is found.
    Engine::GameObject::Destroy(second->gameObject);
    EXPECT_EQ(SceneService::Instance(), first);  // pending destroy no longer counts
    // Step() carries out the pending destroy; the answer must be the same before and after it.
    world.Step();
    EXPECT_EQ(SceneService::Instance(), first);
    Engine::GameObject::Destroy(first->gameObject);
    world.Step();
    EXPECT_EQ(SceneService::Instance(), nullptr);
}

TEST(SceneSingleton, ForgetsComponentsOfAWorldThatEnded) {
    {
        Engine::World world;
        Engine::GameObject::Create("holder")->AddComponent<SceneService>();
        // Makes sure the singleton has recorded a component, so that there is a stale pointer to
        // forget once the world is gone.
        ASSERT_NE(SceneService::Instance(), nullptr);
    }
    Engine::World next;
    EXPECT_EQ(SceneService::Instance(), nullptr);
}

TEST(OnDemandSingleton, MakesAnObjectNamedAfterTheTypeWhenNoneExists) {
    Engine::World world;
    OnDemandManager* made = OnDemandManager::Instance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->gameObject->name, "OnDemandManager");
    EXPECT_EQ(OnDemandManager::Instance(), made);
    EXPECT_EQ(world.FindObjectsOfType<OnDemandManager>().size(), 1u);
}

TEST(OnDemandSingleton, PrefersAnExistingComponent) {
    Engine::World world;
    auto* existing = Engine::GameObject::Create("scene object")->AddComponent<OnDemandManager>();
    auto* later = Engine::GameObject::Create("later")->AddComponent<OnDemandManager>();
    EXPECT_EQ(OnDemandManager::Instance(), later);
    Engine::GameObject::Destroy(later->gameObject);
    world.Step();
    EXPECT_EQ(OnDemandManager::Instance(), existing);
    // A count of one shows that the older component was found and no new one was made.
    EXPECT_EQ(world.FindObjectsOfType<OnDemandManager>().size(), 1u);
}

TEST(OnDemandSingleton, WithoutAWorldGivesNullAndALogLine) {
    // Precondition: no earlier test may have left a world behind, or an object would be created in
    // it.
    ASSERT_EQ(Engine::World::CurrentOrNull(), nullptr);
    LogCapture log;
    EXPECT_EQ(OnDemandManager::Instance(), nullptr);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "Singleton<OnDemandManager>"));
}

}  // namespace
