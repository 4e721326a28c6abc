/*
 * Purges event records past their age in batches, either on demand or in rounds on a background
 * thread. The mutex, the condition variable and the stopping flag are shared by both waits, so a
 * stop cuts short the pause between batches as well as the long wait between rounds.
 */
#include "server/privacy/EventRetention.h"

#include <spdlog/spdlog.h>

#include <exception>

#include "server/storage/StorageTypes.h"

namespace GameServer {

EventRetention::EventRetention(PrivacyStore& store, int days, std::function<std::int64_t()> nowSeconds)
    : store(store), days(days), nowSeconds(std::move(nowSeconds)) {}

EventRetention::~EventRetention() { Stop(); }

std::size_t EventRetention::RunOnce() {
    // Widened before multiplying: an int would overflow beyond 24855 days.
    const std::int64_t cutoff = nowSeconds() - static_cast<std::int64_t>(days) * 86400;
    std::size_t removed = 0;
    for (;;) {
        const auto batch = store.PurgeEventsBefore(cutoff, BATCH);
        if (!batch) break;  // another server removes this round
        removed += *batch;
        // A short batch means nothing old is left: 2500 records go as 1000, 1000 and 500.
        if (*batch < BATCH) break;
        std::unique_lock lock(mutex);
        if (wake.wait_for(lock, PAUSE, [this] { return stopping; })) break;
    }
    if (removed > 0) spdlog::info("retention: removed {} event records older than {} days", removed, days);
    return removed;
}

void EventRetention::Start(std::chrono::seconds interval) {
    // Assigning to a std::thread that is still joinable would terminate the process.
    Stop();
    {
        std::lock_guard lock(mutex);
        stopping = false;
    }
    thread = std::thread([this, interval] {
        for (;;) {
            try {
                RunOnce();
            } catch (const StorageError& error) {
                spdlog::warn("retention: storage failed ({}); trying again at the next round", error.what());
            } catch (const std::exception& error) {
                spdlog::error("retention: {}; trying again at the next round", error.what());
            }
            std::unique_lock lock(mutex);
            if (wake.wait_for(lock, interval, [this] { return stopping; })) return;
        }
    });
}

void EventRetention::Stop() {
    {
        std::lock_guard lock(mutex);
        // Set under the mutex, so the wake-up cannot fall between a waiter's check and its sleep.
        stopping = true;
    }
    wake.notify_all();
    if (thread.joinable()) thread.join();
}

}  // namespace GameServer
