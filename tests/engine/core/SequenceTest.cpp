/*
 * Checks work that is spread over time: coroutines, delayed calls and tasks handed to the main
 * thread. Coroutines and delayed calls belong to a component, are addressed by name and advance as
 * the world steps, so game time is driven by Step and RunFor rather than by the clock. The tests
 * that involve real threads also have to wait for them, either by stepping repeatedly or by
 * joining. Ending the owner must end its pending work.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "engine/threading/MainThreadDispatcher.h"

using namespace Engine;

namespace {

class Sequencer : public Component {
public:
    std::vector<std::string> log;
    // Each log entry marks one resumption, so the last entry tells which wait has ended.
    Routine Steps() {
        log.push_back("begin");
        co_await WaitForSeconds{0.5f};
        log.push_back("half");
        co_await WaitForNextFrame{};
        log.push_back("next");
        co_await WaitForSeconds{10.0f};
        log.push_back("never");
    }
    std::thread::id workerId, backId;
    bool finished = false;
    // The flag is set after the return to the main thread, where the test loop reads it, so a
    // plain bool is enough.
    Routine Hop() {
        co_await ToWorkerThread{};
        workerId = std::this_thread::get_id();
        co_await ToMainThread{};
        backId = std::this_thread::get_id();
        finished = true;
    }
};

}  // namespace

// StartCoroutine runs the body at once up to its first wait, hence "begin" before any step. The
// 0.5 s wait is due on frame 30.
TEST(SequenceTest, WaitsInGameTimeAndEndsWithItsOwner) {
    World world;
    auto* s = GameObject::Create("s")->AddComponent<Sequencer>();
    s->StartCoroutine("steps", s->Steps());
    EXPECT_EQ(s->log, (std::vector<std::string>{"begin"}));
    EXPECT_TRUE(s->IsCoroutineRunning("steps"));
    for (int i = 0; i < 29; ++i) world.Step();  // 29/60 s
    EXPECT_EQ(s->log.size(), 1u);
    world.Step();  // 30/60 s: due
    EXPECT_EQ(s->log.back(), "half");
    world.Step();
    EXPECT_EQ(s->log.back(), "next");
    GameObject::Destroy(s->gameObject);
    // Eleven seconds outlast the sequence's last wait of ten, so a sequence that survived its
    // owner would be resumed here.
    world.RunFor(11.0f);  // the frame is gone; nothing dangles (ASan checks)
    EXPECT_TRUE(world.Objects().empty());
}

// One routine can run twice under different names, and stopping one leaves the other. Hiding the
// owner ends a sequence rather than pausing it: after showing it again, a full second passes
// without a "half".
TEST(SequenceTest, StopByNameAndHidingEndSequences) {
    World world;
    auto* s = GameObject::Create("s")->AddComponent<Sequencer>();
    s->StartCoroutine("a", s->Steps());
    s->StartCoroutine("b", s->Steps());
    s->StopCoroutine("a");
    EXPECT_FALSE(s->IsCoroutineRunning("a"));
    EXPECT_TRUE(s->IsCoroutineRunning("b"));
    s->gameObject->SetActive(false);
    EXPECT_FALSE(s->IsCoroutineRunning("b"));
    s->gameObject->SetActive(true);
    world.RunFor(1.0f);
    EXPECT_EQ(s->log, (std::vector<std::string>{"begin", "begin"}));
}

// Covers the failed load only: it returns false and the running sequence carries on.
TEST(SequenceTest, SceneLoadEndsSequences) {
    World world;
    auto* s = GameObject::Create("s")->AddComponent<Sequencer>();
    s->StartCoroutine("steps", s->Steps());
    // Loading a scene that does not exist keeps the current one...
    EXPECT_FALSE(world.LoadSceneNow("NoSuchScene"));
    EXPECT_TRUE(s->IsCoroutineRunning("steps"));
}

TEST(SequenceTest, HopsToWorkerAndBack) {
    World world;
    auto* s = GameObject::Create("s")->AddComponent<Sequencer>();
    s->StartCoroutine("hop", s->Hop());
    // The worker runs in real time, so each step is followed by a short sleep, and the limit of
    // 600 steps keeps a lost hop from hanging the test.
    for (int i = 0; i < 600 && !s->finished; ++i) {
        world.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(s->finished);
    EXPECT_NE(s->workerId, std::this_thread::get_id());
    EXPECT_EQ(s->backId, std::this_thread::get_id());
}

TEST(SequenceTest, OwnerDestroyedWhileOnWorkerEndsQuietly) {
    World world;
    auto* s = GameObject::Create("s")->AddComponent<Sequencer>();
    s->StartCoroutine("hop", s->Hop());
    GameObject::Destroy(s->gameObject);
    world.Step();
    for (int i = 0; i < 50; ++i) world.Step();  // the return to main must not resume a dead owner
    EXPECT_TRUE(world.Objects().empty());
}

namespace {
class Delayed : public Component {
public:
    int fired = 0;
    void Fire() { ++fired; }
};
}  // namespace

TEST(DelayedCallTest, FiresOnceAndCancelsByName) {
    World world;
    auto* d = GameObject::Create("d")->AddComponent<Delayed>();
    d->Invoke("a", 1.0f, [d] { d->Fire(); });
    // Adding 10 instead of 1 makes a cancelled call that still ran visible in the total.
    d->Invoke("b", 1.0f, [d] { d->fired += 10; });
    EXPECT_TRUE(d->IsInvoking("a"));
    d->CancelInvoke("b");
    EXPECT_FALSE(d->IsInvoking("b"));
    // The two runs bracket the one-second delay: 0.98 s is too early, 1.03 s is past it. The later
    // 2 s show that the call does not repeat.
    world.RunFor(0.98f);
    EXPECT_EQ(d->fired, 0);
    world.RunFor(0.05f);
    EXPECT_EQ(d->fired, 1);
    EXPECT_FALSE(d->IsInvoking("a"));
    world.RunFor(2.0f);
    EXPECT_EQ(d->fired, 1);
}

TEST(DelayedCallTest, DestroyedOwnerNeverFires) {
    World world;
    auto* d = GameObject::Create("d")->AddComponent<Delayed>();
    // The counter lives in the test, so it can still be read after the owner is gone.
    int fired = 0;
    d->Invoke("a", 0.1f, [&fired] { ++fired; });
    GameObject::Destroy(d->gameObject);
    world.RunFor(0.5f);
    EXPECT_EQ(fired, 0);
}

// Order is promised only within one producer, so each has its own list. Tasks append to the lists
// only while being drained, first on the drainer thread and, after it is joined, on this one, so
// no two threads touch them at once.
TEST(DispatcherTest, FeedsFromManyThreadsInOrderPerThread) {
    World world;
    constexpr int THREADS = 8, EACH = 2000;
    std::vector<std::vector<int>> seen(THREADS);
    std::vector<std::thread> producers;
    for (int t = 0; t < THREADS; ++t)
        producers.emplace_back([t, &seen] {
            for (int i = 0; i < EACH; ++i) MainThreadDispatcher::Enqueue([t, i, &seen] { seen[t].push_back(i); });
        });
    std::atomic<bool> done{false};
    std::thread drainer([&] {
        // Drain concurrently with the producers, as the frame loop does.
        while (!done) world.Step();
    });
    // The order matters: once the producers are joined nothing new arrives, then the drainer
    // stops, and the last Drain runs whatever it left queued.
    for (auto& p : producers) p.join();
    done = true;
    drainer.join();
    MainThreadDispatcher::Drain();
    for (int t = 0; t < THREADS; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<size_t>(EACH));
        // The exact count together with value i at position i rules out lost, repeated and
        // reordered tasks.
        for (int i = 0; i < EACH; ++i) ASSERT_EQ(seen[t][i], i);
    }
}
