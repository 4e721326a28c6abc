#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analytics/serverlog/ChannelWriter.h"

namespace Analytics {

/// One channel of the server event log as the main thread sees it: the
/// queue of records (compact JSON texts, oldest first), its file writer and
/// the state of its upload. Main thread only.
///
/// Uploads: one in flight at a time. After a 200 the next batch goes at once
/// until the queue is empty. After a failure (transport, time-out, any status
/// but 200 and 413) the channel waits BACKOFF_BASE_SECONDS doubled per
/// failure in a row, at most BACKOFF_MAX_SECONDS, times a jitter in
/// [1 - BACKOFF_JITTER, 1] from its own seeded generator; a 429 or 503 waits
/// at least its Retry-After. Upload calls before that time send nothing; the
/// retry is the channel's own (through the scheduler it was given).
class ServerLogChannel {
public:
    /// Oldest records beyond this are dropped (counted and logged), so a long
    /// time without uploads cannot fill the disk.
    static constexpr std::size_t MAX_QUEUED_RECORDS = 20000;
    /// An upload carries at most this many of the oldest records...
    static constexpr std::size_t MAX_BATCH_RECORDS = 500;
    /// ...and at most this many bytes of them (the backend takes 1 MB).
    static constexpr std::size_t MAX_BATCH_BYTES = 512 * 1024;
    static constexpr double BACKOFF_BASE_SECONDS = 2.0;
    static constexpr double BACKOFF_MAX_SECONDS = 300.0;
    static constexpr double BACKOFF_JITTER = 0.5;

    /// Seconds on the clock the back-off is measured on.
    using Clock = std::function<double()>;
    /// Runs `retry` once, `delaySeconds` from now (on the main thread).
    using Scheduler = std::function<void(double delaySeconds, std::function<void()> retry)>;
    /// How an upload goes out: the queue's oldest records, or all there is
    /// before the session ends (a short total time-out, past the back-off
    /// of failures but not past a server's Retry-After).
    struct UploadOptions {
        std::optional<long> totalTimeoutMs;
        bool sessionEnd = false;
    };

    ServerLogChannel(std::string name, std::string fileName, std::string uploadPath);

    const std::string& FileName() const { return fileName; }
    std::filesystem::path FilePath() const { return folder / (fileName.substr(fileName.find_first_not_of('/'))); }

    /// Present: loaded from the file (or emptied by an upload and not used since).
    bool Loaded() const { return loaded; }
    /// Loads the queue if it is not loaded: from the file at the first load
    /// of the run, afterwards the in-memory queue (which the file follows).
    void Load();
    /// Appends a record; `written` runs once the file holds it (true) or the
    /// write failed (false): on the writer's thread, or with `onMainThread`
    /// on the main thread.
    void Append(const nlohmann::ordered_json& record, ChannelWriter::Done written, bool onMainThread = false);
    /// Sets "userId" of every queued record (memory only; the next write
    /// carries it to the file).
    void Stamp(int playerId);
    /// Forgets every queued record, in memory and in the file (the player
    /// refused analytics or deleted their data); an upload in flight is
    /// forgotten too.
    void DropAll(const char* why);

    /// Starts one upload of the oldest records unless one is in flight or
    /// the channel is backing off. `again` is how the channel uploads once
    /// more: the next batch after a 200, a halved batch after a 413, the
    /// retry after a back-off.
    void Upload(void (*again)(), UploadOptions options);
    void Upload(void (*again)());

    /// The back-off clock and retry timer (null: steady seconds, no timer),
    /// and the seed of the jitter.
    void SetPacing(Clock clock, Scheduler scheduler);
    void SeedJitter(std::uint32_t seed) { jitter.seed(seed); }
    /// Failed uploads in a row, and when the next may go (clock seconds).
    int FailuresInARow() const { return failures; }
    double NextAttemptAt() const { return nextAttemptAt; }
    /// Forgets the back-off (a fresh identity: the failures were its own).
    void ClearBackoff();

    std::size_t Size() const { return queue.size(); }
    std::vector<std::string> Records() const { return {queue.begin(), queue.end()}; }
    std::size_t DroppedRecords() const { return dropped; }
    bool UploadInFlight() const { return inFlight; }

    /// Waits for the writer, then forgets everything (a fresh process) with
    /// the file under `newFolder`.
    void Reset(const std::filesystem::path& newFolder);
    void WaitForWrites() { writer.WaitIdle(); }

private:
    std::vector<ChannelWriter::Entry> Entries() const;
    void DropOldest(const char* why);
    void OnUploaded(long status, std::optional<double> retryAfter, std::uint64_t lastSent, std::size_t sent,
                    void (*again)());
    void BackOff(long status, std::optional<double> retryAfter, void (*again)());
    double Now() const;

    std::string name;
    std::string fileName;
    std::string uploadPath;
    std::filesystem::path folder;

    bool loaded = false;
    bool readOnce = false;
    std::deque<std::string> queue;
    std::deque<std::uint64_t> numbers;  // record numbers, parallel to queue
    std::uint64_t nextNumber = 1;
    std::size_t dropped = 0;

    bool inFlight = false;
    std::size_t batchLimit = MAX_BATCH_RECORDS;
    std::uint64_t generation = 0;  // answers of uploads from before a Reset are ignored

    Clock clock;
    Scheduler scheduler;
    std::minstd_rand jitter{0x5EED};
    int failures = 0;
    double nextAttemptAt = 0;       // clock seconds; 0: no wait
    double retryAfterUntil = 0;     // the server's own wait, kept even at the session's end
    std::uint64_t retryTicket = 0;  // only the latest scheduled retry runs

    ChannelWriter writer;
};

}  // namespace Analytics
