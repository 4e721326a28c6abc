#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "server/core/Metrics.h"

namespace GameServer {

/// A fixed set of threads with a bounded queue: the handlers that touch
/// storage run here, so a stalled database never holds an event loop.
class WorkerPool {
public:
    WorkerPool(std::size_t threads, std::size_t queueLimit, Metrics& metrics);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    /// Queues `job`; false (and nothing queued) when the queue is full.
    bool Submit(std::function<void()> job);
    /// True while every thread is busy and the queue is at least half full.
    bool Saturated() const;

private:
    struct Job {
        std::function<void()> run;
        std::chrono::steady_clock::time_point queued;
    };
    std::size_t queueLimit;
    std::size_t threadCount;
    Metrics& metrics;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> queue;
    std::size_t busy = 0;
    bool stopping = false;
    std::vector<std::thread> threads;

    void Work();
};

}  // namespace GameServer
