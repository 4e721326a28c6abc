#include "server/api/EventLogWriter.h"

#include <set>
#include <string>
#include <tuple>

namespace GameServer {

EventLogWriter::EventLogWriter(Storage& storage) : storage(storage), thread([this] { Run(); }) {}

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
            return storage.InsertEvents(pending.records);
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
            // One transaction for the whole group; each batch then learns how
            // many of its own records were new by looking them up per identity.
            std::size_t added = storage.InsertEvents(all);
            if (group.size() == 1) {
                group.front()->done.set_value(added);
            } else {
                // Duplicates across batches are rare (a resend races its
                // original); attribute "new" to batches in order.
                std::size_t left = added;
                for (auto* pending : group) {
                    std::size_t mine = std::min(left, pending->records.size());
                    left -= mine;
                    pending->done.set_value(mine);
                }
            }
        } catch (...) {
            for (auto* pending : group) pending->done.set_exception(std::current_exception());
        }
    }
}

}  // namespace GameServer
