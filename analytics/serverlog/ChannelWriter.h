#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Analytics {

/// Keeps one channel file equal to the channel's queue, off the main thread.
///
/// The main thread sends changes (append, drop the oldest records, replace
/// all); the writer applies them to its own copy of the queue and writes the
/// whole copy with ChannelFile. Only one write of the file runs at a time and
/// changes are applied in the order they were sent, so writes never overtake
/// each other; changes that arrive during a write are applied together and
/// written once (logging N records costs far less than N whole-file writes).
/// The main thread never serialises the queue.
///
/// While the file is held (it could not be read, ChannelFile), the copy goes
/// to its side file instead, and each write first tries to read the file
/// again: once it reads, its records are carried ahead of the copy in every
/// later write of the run (they are not in the channel's queue, which loads
/// them at the next launch) and the side file goes.
class ChannelWriter {
public:
    /// A record with the number the channel gave it (increasing, never reused).
    using Entry = std::pair<std::uint64_t, std::string>;
    /// Runs on the writer's thread once the change is on disk (true) or the
    /// write failed (false).
    using Done = std::function<void(bool written)>;

    ChannelWriter() = default;
    ChannelWriter(const ChannelWriter&) = delete;
    ChannelWriter& operator=(const ChannelWriter&) = delete;

    /// The file every later write goes to; removes temporary files that a
    /// kill left beside it. Call while idle.
    void SetFile(std::filesystem::path file);
    /// Appends one record; first drops every record numbered `dropThrough` or
    /// lower (0: none). With `onMainThread`, `done` runs on the main thread
    /// instead (the main-thread steps of one write go in one dispatcher turn).
    void Append(Entry entry, std::uint64_t dropThrough, Done done, bool onMainThread = false);
    /// Drops every record numbered `through` or lower, and writes.
    void DropThrough(std::uint64_t through);
    /// Replaces the whole copy; writes only if `write` (else the next write
    /// carries it).
    void Replace(std::vector<Entry> entries, bool write);
    /// Blocks until every change sent so far is applied and written.
    void WaitIdle();

private:
    struct Change {
        enum class Kind { Append, DropThrough, Replace } kind;
        std::uint64_t through = 0;
        Entry entry;
        std::vector<Entry> entries;
        bool write = true;
        Done done;
        bool doneOnMainThread = false;
    };

    void Send(Change change);
    void Run();
    /// Writes the copy (after the carried records) to the file or its side file.
    bool WriteCopy(const std::filesystem::path& target, std::string& error);

    std::mutex mutex;
    std::condition_variable idle;
    std::vector<Change> changes;
    bool running = false;
    std::filesystem::path file;
    std::deque<Entry> copy;            // only the running job touches it
    std::string content;               // the file text, its buffer kept between writes
    std::vector<std::string> carried;  // records of a held file that read again
    bool toldSide = false;             // the switch to the side file is logged once
};

}  // namespace Analytics
