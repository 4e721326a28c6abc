#pragma once
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "server/storage/EventStore.h"

namespace GameServer {

/// Group commit for event-log records: batches handed in by concurrent
/// requests are stored together in one transaction by one writer thread.
/// Submit returns once the batch is durable (or throws the storage's error).
class EventLogWriter {
public:
    explicit EventLogWriter(EventStore& events);
    ~EventLogWriter();
    EventLogWriter(const EventLogWriter&) = delete;
    EventLogWriter& operator=(const EventLogWriter&) = delete;

    /// Stores the records; returns how many of this batch's own records were
    /// new, whatever else was stored in the same transaction.
    std::size_t Submit(std::vector<EventRecord> records);
    /// Finishes what was handed in, then stops the thread (later Submits store directly).
    void Stop();

private:
    struct Pending {
        std::vector<EventRecord> records;
        std::promise<std::size_t> done;
    };
    EventStore& events;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Pending*> queue;
    bool stopping = false;
    std::thread thread;
    void Run();
};

}  // namespace GameServer
