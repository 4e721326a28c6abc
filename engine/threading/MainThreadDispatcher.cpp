/*
 * Hands closures to the main thread through a single mutex-guarded deque. Drain takes the whole
 * deque in one swap and runs it with the lock released. The shared object also remembers which
 * thread counts as main.
 */
#include "engine/threading/MainThreadDispatcher.h"

#include <atomic>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "engine/log/Debug.h"

namespace Engine {
namespace {

struct DispatchQueue {
    std::mutex mutex;
    std::deque<std::function<void()>> items;
    // Until Drain or MarkMainThread runs, the thread that first touches the queue counts as main.
    std::atomic<std::thread::id> mainThread{std::this_thread::get_id()};
};

DispatchQueue& Queue() {
    static DispatchQueue queue;
    return queue;
}

}  // namespace

void MainThreadDispatcher::Enqueue(std::function<void()> work) {
    if (!work) return;
    auto& q = Queue();
    std::lock_guard lock(q.mutex);
    q.items.push_back(std::move(work));
}

std::size_t MainThreadDispatcher::Drain() {
    auto& q = Queue();
    q.mainThread.store(std::this_thread::get_id());
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(q.mutex);
        // The items run after the lock is gone, so one of them can call Enqueue without
        // deadlocking on the mutex.
        batch.swap(q.items);
    }
    for (auto& work : batch) {
        try {
            work();
        } catch (const std::exception& e) {
            Debug::LogError(std::string("main-thread work threw: ") + e.what());
        } catch (...) {
            Debug::LogError("main-thread work threw an unknown exception");
        }
    }
    return batch.size();
}

std::size_t MainThreadDispatcher::Pending() {
    auto& q = Queue();
    std::lock_guard lock(q.mutex);
    return q.items.size();
}

void MainThreadDispatcher::Clear() {
    auto& q = Queue();
    // Outlives the lock below, so captured objects are destroyed with the mutex free and their
    // destructors may call Enqueue.
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(q.mutex);
        dropped.swap(q.items);
    }
}

bool MainThreadDispatcher::IsMainThread() { return Queue().mainThread.load() == std::this_thread::get_id(); }

void MainThreadDispatcher::MarkMainThread() { Queue().mainThread.store(std::this_thread::get_id()); }

}  // namespace Engine
