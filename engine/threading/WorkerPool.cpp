/*
 * Runs queued closures on a fixed set of threads that share one deque and one mutex. Run adds an
 * item and wakes a thread, which takes the front item and runs it unlocked, counted in busy
 * meanwhile. WaitIdle sleeps until the deque is empty and busy is zero.
 */
#include "engine/threading/WorkerPool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/log/Debug.h"

namespace Engine {
namespace {

class Pool {
public:
    Pool() {
        // hardware_concurrency may return 0 when the count is unknown, which gives 2 threads; 4
        // gives 3, and 16 gives 15, cut to 8 below.
        unsigned n =
            std::max(2u, std::thread::hardware_concurrency() > 1 ? std::thread::hardware_concurrency() - 1 : 2u);
        n = std::min(n, 8u);
        for (unsigned i = 0; i < n; ++i) threads.emplace_back([this] { Loop(); });
    }
    ~Pool() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        for (auto& t : threads) t.join();
    }
    void Run(std::function<void()> work) {
        {
            std::lock_guard lock(mutex);
            items.push_back(std::move(work));
        }
        wake.notify_one();
    }
    // Must not be called from a work item: that item's own busy count would keep the wait from
    // ending.
    void WaitIdle() {
        std::unique_lock lock(mutex);
        idle.wait(lock, [this] { return items.empty() && busy == 0; });
    }
    std::size_t Count() const { return threads.size(); }

private:
    void Loop() {
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping || !items.empty(); });
                // Empty here means stopping is set, so work still queued at shutdown runs before
                // the threads exit.
                if (items.empty()) return;
                work = std::move(items.front());
                items.pop_front();
                // Raised under the same lock as the pop, or WaitIdle could see an empty deque and
                // return before this item ran.
                ++busy;
            }
            try {
                work();
            } catch (const std::exception& e) {
                Debug::LogError(std::string("worker task threw: ") + e.what());
            } catch (...) {
                Debug::LogError("worker task threw an unknown exception");
            }
            {
                std::lock_guard lock(mutex);
                --busy;
                if (items.empty() && busy == 0) idle.notify_all();
            }
        }
    }

    std::mutex mutex;
    std::condition_variable wake, idle;
    std::deque<std::function<void()>> items;
    std::vector<std::thread> threads;
    int busy = 0;
    bool stopping = false;
};

Pool& PoolInstance() {
    static Pool pool;
    return pool;
}

}  // namespace

void WorkerPool::Run(std::function<void()> work) {
    if (work) PoolInstance().Run(std::move(work));
}
void WorkerPool::WaitIdle() { PoolInstance().WaitIdle(); }
std::size_t WorkerPool::ThreadCount() { return PoolInstance().Count(); }

}  // namespace Engine
