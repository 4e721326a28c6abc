#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "server/storage/PrivacyStore.h"

namespace GameServer {

/// Keeps event records only for a number of days: removes older ones in
/// bounded batches, each its own short transaction, so ingestion is never
/// held up for long. Several servers on one database take turns (the storage
/// lets one remove at a time; the others skip that round).
class EventRetention {
public:
    static constexpr std::size_t BATCH = 1000;
    static constexpr std::chrono::milliseconds PAUSE{20};  ///< between batches: writers go first

    /// `days` > 0; `nowSeconds` gives the wall clock (seconds since 1970 UTC).
    EventRetention(PrivacyStore& store, int days, std::function<std::int64_t()> nowSeconds);
    ~EventRetention();
    EventRetention(const EventRetention&) = delete;
    EventRetention& operator=(const EventRetention&) = delete;

    /// Removes every record received more than `days` before now; how many
    /// this server removed (0 when another server holds the turn).
    std::size_t RunOnce();
    /// Runs RunOnce now and then every `interval` on a thread of its own, until Stop.
    void Start(std::chrono::seconds interval);
    void Stop();

private:
    PrivacyStore& store;
    const int days;
    std::function<std::int64_t()> nowSeconds;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::thread thread;
};

}  // namespace GameServer
