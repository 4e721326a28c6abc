/*
 * Checks that listeners are kept per event type: a subscription is found only for the object and
 * type it was made with, a trigger calls a listener once even if it was added twice, and one
 * removed in mid-round is skipped. Recorder listens to both event types and keeps a list for each,
 * so a misrouted event shows up in the wrong list. The manager is static and shared by the tests,
 * so the fixture clears it after each one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeindex>
#include <vector>

#include "services/others/EventManager.h"
#include "services/others/GameEvent.h"

namespace {

using ZendrikSDK::Others::EventListener;
using ZendrikSDK::Others::EventManager;
using ZendrikSDK::Others::GameEvent;

struct LevelWon {
    int level;
};

class Recorder : public EventListener<GameEvent>, public EventListener<LevelWon> {
public:
    std::vector<std::string> names;
    std::vector<int> levels;
    std::function<void()> onGameEvent;
    void OnEvent(GameEvent event) override {
        names.push_back(event.EventName);
        if (onGameEvent) onGameEvent();
    }
    void OnEvent(LevelWon event) override { levels.push_back(event.level); }
};

class EventManagerTest : public ::testing::Test {
protected:
    // The recorders are locals of the test body and already gone here, so pointers to them must
    // not stay registered for the next test.
    ~EventManagerTest() override { EventManager::Clear(); }
    // Recorder holds two EventListener bases at different addresses; naming the base picks the one
    // to look up.
    static EventListener<GameEvent>* AsGame(Recorder& r) { return &r; }
    static EventListener<LevelWon>* AsLevel(Recorder& r) { return &r; }
};

TEST_F(EventManagerTest, SubscriptionExistsOnlyForTheRegisteredObject) {
    Recorder a, b;
    const std::type_index gameEvent(typeid(GameEvent));
    EXPECT_FALSE(EventManager::SubscriptionExists(gameEvent, AsGame(a)));  // no list yet
    ZendrikSDK::Others::EventStartListening<GameEvent>(&a);
    EXPECT_TRUE(EventManager::SubscriptionExists(gameEvent, AsGame(a)));
    EXPECT_FALSE(EventManager::SubscriptionExists(gameEvent, AsGame(b)));
    EXPECT_FALSE(EventManager::SubscriptionExists(std::type_index(typeid(LevelWon)), AsLevel(a)));
    ZendrikSDK::Others::EventStopListening<GameEvent>(&a);
    EXPECT_FALSE(EventManager::SubscriptionExists(gameEvent, AsGame(a)));
}

TEST_F(EventManagerTest, TriggerReachesTheListenersOfThatTypeOnce) {
    Recorder a, b;
    EventManager::AddListener<GameEvent>(&a);
    EventManager::AddListener<GameEvent>(&a);  // ignored
    EventManager::AddListener<LevelWon>(&b);
    EventManager::TriggerEvent(GameEvent("hint"));
    EventManager::TriggerEvent(LevelWon{12});
    EXPECT_EQ(a.names, std::vector<std::string>{"hint"});
    EXPECT_TRUE(a.levels.empty());
    EXPECT_TRUE(b.names.empty());
    EXPECT_EQ(b.levels, std::vector<int>{12});
}

TEST_F(EventManagerTest, ListenerRemovedDuringARoundIsSkipped) {
    Recorder first, second;
    // Relies on listeners being called in the order they were added: first runs and removes second
    // before its turn comes.
    first.onGameEvent = [&] { EventManager::RemoveListener<GameEvent>(&second); };
    EventManager::AddListener<GameEvent>(&first);
    EventManager::AddListener<GameEvent>(&second);
    EventManager::TriggerEvent(GameEvent("skip"));
    EXPECT_EQ(first.names.size(), 1u);
    EXPECT_TRUE(second.names.empty());
}

}  // namespace
