/*
 * Applies queue changes to a private copy of the records and rewrites the channel file from that
 * copy in a worker-pool job. Callers go through Send, which adds to the change list and starts Run
 * only if no job is running. Run takes the whole list at once, applies it in order, writes at most
 * once through WriteCopy and then reports to the callbacks. The mutex guards the change list, the
 * running flag and the path, while the copy, the text buffer and the carried records belong to the
 * job in progress. SetFile clears some of those, so it needs an idle writer.
 */
#include "analytics/serverlog/ChannelWriter.h"

#include "analytics/serverlog/ChannelFile.h"
#include "analytics/serverlog/RecordList.h"
#include "engine/log/Debug.h"
#include "engine/threading/MainThreadDispatcher.h"
#include "engine/threading/WorkerPool.h"

namespace Analytics {

void ChannelWriter::SetFile(std::filesystem::path path) {
    std::lock_guard lock(mutex);
    file = std::move(path);
    copy.clear();
    carried.clear();
    toldSide = false;
    if (file.empty()) return;
    ChannelFile::Forget(file);
    ChannelFile::RemoveStaleTemporaries(file);
}

void ChannelWriter::Append(Entry entry, std::uint64_t dropThrough, Done done, bool onMainThread) {
    Change change{Change::Kind::Append, dropThrough, std::move(entry), {}, true, std::move(done), onMainThread};
    Send(std::move(change));
}

void ChannelWriter::DropThrough(std::uint64_t through) {
    Send(Change{Change::Kind::DropThrough, through, {}, {}, true, {}});
}

void ChannelWriter::Replace(std::vector<Entry> entries, bool write) {
    Send(Change{Change::Kind::Replace, 0, {}, std::move(entries), write, {}});
}

void ChannelWriter::WaitIdle() {
    std::unique_lock lock(mutex);
    idle.wait(lock, [this] { return !running && changes.empty(); });
}

void ChannelWriter::Send(Change change) {
    bool start = false;
    {
        std::lock_guard lock(mutex);
        changes.push_back(std::move(change));
        // The flag is tested and set under the lock that guards the push, so only one sender
        // starts a job. A change sent while a job runs is picked up by that job's next pass.
        start = !running;
        running = true;
    }
    if (start) Engine::WorkerPool::Run([this] { Run(); });
}

bool ChannelWriter::WriteCopy(const std::filesystem::path& target, std::string& error) {
    using Engine::Debug;
    bool held = ChannelFile::IsHeld(target);
    if (held) {
        bool failed = false;
        std::string readError;
        const std::string text = ChannelFile::ReadFile(target, failed, readError);
        if (!failed) {
            RecordList::Parsed parsed = RecordList::Parse(text);
            std::string copyError;
            // Written over below with what still parsed: a copy for the developer.
            if (!parsed.whole) ChannelFile::CopyAside(target, copyError);
            carried = std::move(parsed.records);
            ChannelFile::Release(target);
            held = false;
            Debug::LogWarning("ServerAnalytics: " + target.string() + " reads again; its " +
                              std::to_string(carried.size()) + " records are kept ahead of this run's" +
                              (parsed.whole ? std::string() : " (it was not whole; the rest is in its corrupt copy)"));
        } else if (!toldSide) {
            toldSide = true;
            Debug::LogWarning("ServerAnalytics: " + target.string() + " cannot be read (" + readError +
                              "); it is kept as it is and the records go to " + ChannelFile::SidePath(target).string() +
                              " until it reads");
        }
    }
    if (carried.empty()) {
        RecordList::JoinInto(content, copy, [](const Entry& e) -> const std::string& { return e.second; });
    } else {
        // Pointers let JoinInto build one array from both lists without copying a record. Neither
        // list may change until the join is done.
        std::vector<const std::string*> records;
        records.reserve(carried.size() + copy.size());
        for (const std::string& record : carried) records.push_back(&record);
        for (const Entry& entry : copy) records.push_back(&entry.second);
        RecordList::JoinInto(content, records, [](const std::string* r) -> const std::string& { return *r; });
    }
    const std::filesystem::path to = held ? ChannelFile::SidePath(target) : target;
    if (!ChannelFile::Write(to, content, error)) {
        Debug::LogWarning("WriteStringToFile " + to.string() + " " + error);
        return false;
    }
    // A failed write has returned by now, so the side file keeps its records until the merged text
    // is on disk.
    if (!held) ChannelFile::DropMergedSide(target);
    return true;
}

void ChannelWriter::Run() {
    std::unique_lock lock(mutex);
    while (!changes.empty()) {
        std::vector<Change> batch;
        // Taking the whole list lets senders go on queueing during the slow write. The lock is
        // held again when the loop tests the list, so nothing sent meanwhile is missed.
        batch.swap(changes);
        const std::filesystem::path target = file;
        lock.unlock();

        bool write = false;
        auto dropThrough = [this](std::uint64_t through) {
            while (!copy.empty() && copy.front().first <= through) copy.pop_front();
        };
        for (Change& change : batch) {
            switch (change.kind) {
                case Change::Kind::Append:
                    dropThrough(change.through);
                    copy.push_back(std::move(change.entry));
                    break;
                case Change::Kind::DropThrough: dropThrough(change.through); break;
                case Change::Kind::Replace:
                    copy.assign(std::make_move_iterator(change.entries.begin()),
                                std::make_move_iterator(change.entries.end()));
                    break;
            }
            // One change that asks for a write is enough for the batch: a Replace without a write
            // followed by an Append gives one write that holds both.
            write = write || change.write;
        }
        bool written = true;
        if (write) {
            std::string error;
            written = WriteCopy(target, error);
        }
        // Callbacks run with the mutex released, so they may send further changes. One on this
        // thread must not call WaitIdle: the running flag is still set and the wait would not end.
        std::vector<Done> mainThreadSteps;
        for (Change& change : batch) {
            if (!change.done) continue;
            if (change.doneOnMainThread) mainThreadSteps.push_back(std::move(change.done));
            else change.done(written);
        }
        if (!mainThreadSteps.empty())
            Engine::MainThreadDispatcher::Enqueue([steps = std::move(mainThreadSteps), written] {
                for (const Done& step : steps) step(written);
            });
        lock.lock();
    }
    running = false;
    idle.notify_all();
}

}  // namespace Analytics
