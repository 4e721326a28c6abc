#include "server/storage/EventLogWriter.h"

#include <algorithm>

namespace GameServer {

EventLogWriter::EventLogWriter(EventStore& events) : events(events), thread([this] { Run(); }) {}

EventLogWriter::~EventLogWriter() { Stop(); }

void EventLogWriter::Stop() {
    {
        std::lock_guard lock(mutex);
        if (stopping) return;
        stopping = true;
    }
    wake.notify_all();
    if (thread.joinable()) thread.join();
}

std::size_t EventLogWriter::Submit(std::vector<EventRecord> records) {
    Pending pending{std::move(records), {}};
    auto future = pending.done.get_future();
    {
        std::unique_lock lock(mutex);
        if (stopping) {
            lock.unlock();
            return events.InsertEvents(pending.records);
        }
        queue.push_back(&pending);
    }
    wake.notify_one();
    return future.get();
}

void EventLogWriter::Run() {
    while (true) {
        std::vector<Pending*> group;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return stopping || !queue.empty(); });
            if (queue.empty()) return;  // stopping with nothing left
            group.assign(queue.begin(), queue.end());
            queue.clear();
        }
        std::vector<EventRecord> all;
        for (auto* pending : group) all.insert(all.end(), pending->records.begin(), pending->records.end());
        try {
            // One transaction for the whole group; the store tells which
            // records were new, so each batch counts its own (a record sent
            // by two batches at once is new in the earlier one only).
            auto added = events.StoreEvents(all);
            auto next = added.begin();
            for (auto* pending : group) {
                auto end = next + static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                                      pending->records.size(), static_cast<std::size_t>(added.end() - next)));
                pending->done.set_value(static_cast<std::size_t>(std::count(next, end, true)));
                next = end;
            }
        } catch (...) {
            for (auto* pending : group) pending->done.set_exception(std::current_exception());
        }
    }
}

}  // namespace GameServer
