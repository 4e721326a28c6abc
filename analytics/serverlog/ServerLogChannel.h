#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analytics/serverlog/ChannelWriter.h"

namespace Analytics {

/// One channel of the server event log as the main thread sees it: the
/// queue of records (compact JSON texts, oldest first), its file writer and
/// the state of its upload. Main thread only.
class ServerLogChannel {
public:
    /// Oldest records beyond this are dropped (counted and logged), so a long
    /// time without uploads cannot fill the disk.
    static constexpr std::size_t MAX_QUEUED_RECORDS = 20000;
    /// An upload carries at most this many of the oldest records...
    static constexpr std::size_t MAX_BATCH_RECORDS = 500;
    /// ...and at most this many bytes of them (the backend takes 1 MB).
    static constexpr std::size_t MAX_BATCH_BYTES = 512 * 1024;

    ServerLogChannel(std::string name, std::string fileName, std::string uploadPath);

    const std::string& FileName() const { return fileName; }
    const std::string& UploadPath() const { return uploadPath; }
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

    /// Starts one upload of the oldest records unless one is in flight.
    /// `again` is asked to retry after a refused (413) batch.
    void Upload(void (*again)());

    std::size_t Size() const { return queue.size(); }
    std::vector<std::string> Records() const { return {queue.begin(), queue.end()}; }
    std::size_t DroppedRecords() const { return dropped; }
    bool UploadInFlight() const { return inFlight; }
    std::size_t BatchLimit() const { return batchLimit; }

    /// Waits for the writer, then forgets everything (a fresh process) with
    /// the file under `newFolder`.
    void Reset(const std::filesystem::path& newFolder);
    void WaitForWrites() { writer.WaitIdle(); }

private:
    std::vector<ChannelWriter::Entry> Entries() const;
    void DropOldest(const char* why);
    void OnUploaded(long status, std::uint64_t lastSent, std::size_t sent, void (*again)());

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

    ChannelWriter writer;
};

}  // namespace Analytics
