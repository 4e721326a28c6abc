/*
 * Checks that each type gets one instance, also when eight threads ask for it at once, and that
 * OnCreated runs once. Counted keeps its tallies in statics that are never reset, so the expected
 * 1 holds for the whole process, whichever test asks first.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "services/others/SingletonObject.h"

namespace {

using ZendrikSDK::Others::SingletonObject;

class Counted : public SingletonObject<Counted> {
public:
    static inline std::atomic<int> constructed{0};
    static inline std::atomic<int> created{0};
    Counted() { ++constructed; }

protected:
    void OnCreated() override { ++created; }
};

// OnCreated asks for the instance again: it is recorded already.
class Reentrant : public SingletonObject<Reentrant> {
public:
    Reentrant* seenInOnCreated = nullptr;

protected:
    // This enters Instance again while the first call is still running, so that call must not wait
    // for itself.
    void OnCreated() override { seenInOnCreated = &Instance(); }
};

class Plain : public SingletonObject<Plain> {};

TEST(SingletonObject, SameInstanceAndOneOnCreatedAcrossThreads) {
    std::vector<Counted*> seen(8, nullptr);
    std::vector<std::thread> threads;
    // Each thread writes its own slot and the vector isn't resized, so no lock is needed. The
    // index is captured by value because the loop goes on changing it.
    for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = &Counted::Instance(); });
    for (auto& t : threads) t.join();
    for (Counted* p : seen) EXPECT_EQ(p, seen[0]);
    EXPECT_EQ(&Counted::Instance(), seen[0]);
    EXPECT_EQ(Counted::constructed, 1);
    EXPECT_EQ(Counted::created, 1);
}

TEST(SingletonObject, OnCreatedMayUseTheInstance) {
    EXPECT_EQ(Reentrant::Instance().seenInOnCreated, &Reentrant::Instance());
}

TEST(SingletonObject, EachTypeHasItsOwnInstance) {
    EXPECT_NE(static_cast<void*>(&Plain::Instance()), static_cast<void*>(&Counted::Instance()));
    EXPECT_EQ(&Plain::Instance(), &Plain::Instance());
}

}  // namespace
