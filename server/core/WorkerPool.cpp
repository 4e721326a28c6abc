/*
 * Runs submitted jobs on a fixed set of threads. Submit puts a job in the bounded queue and wakes
 * one thread; Work takes jobs from the front, oldest first, and runs them outside the lock. The
 * mutex guards the queue, the busy count and the stopping flag.
 */
#include "server/core/WorkerPool.h"

#include <spdlog/spdlog.h>

namespace GameServer {

WorkerPool::WorkerPool(std::size_t threadCount, std::size_t queueLimit, Metrics& metrics)
    : queueLimit(queueLimit), threadCount(std::max<std::size_t>(1, threadCount)), metrics(metrics) {
    // The member, not the parameter of the same name, holds the count raised to at least 1.
    for (std::size_t i = 0; i < this->threadCount; ++i) threads.emplace_back([this] { Work(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    // Joining waits for the queue to empty, so destruction lasts as long as the remaining jobs.
    for (auto& thread : threads) thread.join();
}

bool WorkerPool::Submit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex);
        if (stopping || queue.size() >= queueLimit) {
            metrics.CountWorkerRejected();
            return false;
        }
        queue.push_back(Job{std::move(job), std::chrono::steady_clock::now()});
        metrics.SetWorkerQueue(static_cast<std::int64_t>(queue.size()));
    }
    wake.notify_one();
    return true;
}

bool WorkerPool::Saturated() const {
    std::lock_guard lock(mutex);
    // With 4 threads and a limit of 1024, this turns true at 4 running and 512 queued jobs.
    return busy >= threadCount && queue.size() * 2 >= queueLimit;
}

void WorkerPool::Work() {
    while (true) {
        Job job;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [&] { return stopping || !queue.empty(); });
            // Queued jobs still run when stopping: each one owes a connection its answer.
            if (queue.empty()) return;
            job = std::move(queue.front());
            queue.pop_front();
            metrics.SetWorkerQueue(static_cast<std::int64_t>(queue.size()));
            ++busy;
        }
        metrics.CountWorkerWait(std::chrono::duration<double>(std::chrono::steady_clock::now() - job.queued).count());
        try {
            job.run();
        } catch (const std::exception& error) {
            spdlog::error("worker job failed: {}", error.what());
        }
        // Retaken because busy is read by Saturated under the same mutex.
        std::lock_guard lock(mutex);
        --busy;
    }
}

}  // namespace GameServer
