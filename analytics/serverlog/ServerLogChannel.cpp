/*
 * Holds event records in memory, passes changes of the queue to the file writer and posts the
 * oldest records in batches. Each record has a number, and the number of a batch's last record
 * ties the parts together: after a 200, everything up to it leaves both the queue and the writer's
 * copy. Upload builds and sends a batch, OnUploaded acts on the status, and BackOff sets the wait
 * and the retry. The generation and the retry ticket make late answers and outdated timers do
 * nothing.
 */
#include "analytics/serverlog/ServerLogChannel.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "analytics/serverlog/ChannelFile.h"
#include "analytics/serverlog/RecordList.h"
#include "engine/log/Debug.h"
#include "services/network/RestClient.h"

namespace Analytics {

using Engine::Debug;

ServerLogChannel::ServerLogChannel(std::string channelName, std::string file, std::string path)
    : name(std::move(channelName)), fileName(std::move(file)), uploadPath(std::move(path)) {}

void ServerLogChannel::Load() {
    if (loaded) return;
    loaded = true;
    // After the first load the file only ever follows this queue, so reading
    // it again could only bring back records that already left.
    if (readOnce) return;
    // Set ahead of the read, so a read that fails is not tried again by a later Load either; only
    // Reset clears it.
    readOnce = true;

    const auto path = FilePath();
    bool failed = false;
    std::string error;
    const std::string text = ChannelFile::Read(path, failed, error);
    if (failed) {
        // Not corruption: the file stays where it is; the next write replaces it.
        Debug::LogWarning("ReadStringFromFile " + path.string() + " " + error);
        writer.Replace({}, false);
        return;
    }
    RecordList::Parsed parsed = RecordList::Parse(text);
    for (std::string& record : parsed.records) {
        queue.push_back(std::move(record));
        numbers.push_back(nextNumber++);
    }
    while (queue.size() > MAX_QUEUED_RECORDS) DropOldest("the file holds more than the cap");
    if (parsed.whole) {
        // Gives the writer's copy the same numbers as the queue, which later drops by number
        // depend on. The file itself is not rewritten here.
        writer.Replace(Entries(), false);
        return;
    }
    std::string moveError;
    const auto aside = ChannelFile::MoveAside(path, moveError);
    Debug::LogWarning(
        "ServerAnalytics " + name + ": " + path.string() + " is not a whole JSON array of records; kept the first " +
        std::to_string(queue.size()) + " records; " +
        (aside.empty() ? "could not move it aside: " + moveError : "the file was moved to " + aside.string()));
    // Written at once, because after a successful move no file at the path holds the kept records.
    writer.Replace(Entries(), true);
}

void ServerLogChannel::Append(const nlohmann::ordered_json& record, ChannelWriter::Done written, bool onMainThread) {
    Load();
    std::uint64_t dropThrough = 0;
    if (queue.size() >= MAX_QUEUED_RECORDS) {
        // The number is taken before DropOldest removes it, and the drop travels with the append
        // so both cost one write. With records 1 to 20000 queued, dropThrough is 1 and the new
        // record becomes 20001.
        dropThrough = numbers.front();
        DropOldest("the queue is full");
    }
    std::string text = record.dump();
    const std::uint64_t number = nextNumber++;
    queue.push_back(text);
    numbers.push_back(number);
    writer.Append({number, std::move(text)}, dropThrough, std::move(written), onMainThread);
}

void ServerLogChannel::DropOldest(const char* why) {
    queue.pop_front();
    numbers.pop_front();
    ++dropped;
    // One line for the first drop and one per thousand after it.
    if (dropped == 1 || dropped % 1000 == 0)
        Debug::LogWarning("ServerAnalytics " + name + ": " + why + " (" + std::to_string(MAX_QUEUED_RECORDS) +
                          " records); dropped the oldest, " + std::to_string(dropped) + " dropped in all");
}

void ServerLogChannel::Stamp(int playerId) {
    Load();
    for (std::string& text : queue) {
        auto record = nlohmann::ordered_json::parse(text, nullptr, false);
        // A text that does not parse to an object stays as it is. Numbers do not change, so the
        // answer to a batch in flight still matches, though that batch was built from the old
        // texts.
        if (record.is_discarded() || !record.is_object()) continue;
        record["userId"] = playerId;
        text = record.dump();
    }
    writer.Replace(Entries(), false);
}

void ServerLogChannel::DropAll(const char* why) {
    Load();
    const std::size_t count = queue.size();
    queue.clear();
    numbers.clear();
    inFlight = false;
    // The answer to an upload in flight now belongs to an older generation and is ignored, which
    // is why inFlight can be cleared without waiting for it.
    ++generation;
    writer.Replace({}, true);
    Debug::Log("ServerAnalytics " + name + ": " + why + "; dropped " + std::to_string(count) + " queued records");
}

std::vector<ChannelWriter::Entry> ServerLogChannel::Entries() const {
    std::vector<ChannelWriter::Entry> entries;
    entries.reserve(queue.size());
    for (std::size_t i = 0; i < queue.size(); ++i) entries.emplace_back(numbers[i], queue[i]);
    return entries;
}

double ServerLogChannel::Now() const {
    if (clock) return clock();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void ServerLogChannel::SetPacing(Clock newClock, Scheduler newScheduler) {
    clock = std::move(newClock);
    scheduler = std::move(newScheduler);
    // Times taken on the old clock mean nothing on the new one.
    ClearBackoff();
}

void ServerLogChannel::ClearBackoff() {
    failures = 0;
    nextAttemptAt = 0;
    retryAfterUntil = 0;
    // A scheduled retry cannot be cancelled, but with an outdated ticket it does nothing when it
    // fires.
    ++retryTicket;
}

void ServerLogChannel::Upload(void (*again)()) { Upload(again, UploadOptions{}); }

void ServerLogChannel::Upload(void (*again)(), UploadOptions options) {
    if (inFlight) {
        Debug::Log("ServerAnalytics " + uploadPath + ": an upload is in flight; the rest goes with the next one");
        return;
    }
    const double now = Now();
    const double waitUntil = options.sessionEnd ? retryAfterUntil : nextAttemptAt;
    if (now < waitUntil) {
        Debug::Log("ServerAnalytics " + uploadPath + ": backing off for " + std::to_string(waitUntil - now) +
                   " s more");
        return;
    }
    std::size_t count = 0;
    std::size_t bytes = 0;
    while (count < queue.size() && count < batchLimit) {
        // The extra byte is for the comma. The first record is taken whatever its size, or one
        // above the limit would block the queue for good. With two texts of 300000 bytes, the
        // first makes 300001 and the second would make 600002, over 524288, so one goes.
        const std::size_t size = queue[count].size() + 1;
        if (count > 0 && bytes + size > MAX_BATCH_BYTES) break;
        bytes += size;
        ++count;
    }
    std::string body = "{\"events\":[";
    body.reserve(bytes + 16);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) body += ',';
        body += queue[i];
    }
    body += "]}";
    // Numbers start at 1, so 0 for an empty batch matches no record.
    const std::uint64_t lastSent = count > 0 ? numbers[count - 1] : 0;
    inFlight = true;
    const std::uint64_t sentIn = generation;
    Debug::Log("ServerAnalytics upload " + uploadPath + ": " + std::to_string(count) + " of " +
               std::to_string(queue.size()) + " records");
    ZendrikSDK::Network::RestClient::SendPostForReply(
        uploadPath, std::move(body), options.totalTimeoutMs,
        [this, sentIn, lastSent, count, again](ZendrikSDK::Network::RestClient::Reply reply) {
            // Returns without touching inFlight, which may by now belong to a newer upload.
            if (sentIn != generation) return;
            OnUploaded(reply.statusCode, reply.retryAfterSeconds, lastSent, count, again);
        });
}

void ServerLogChannel::BackOff(long status, std::optional<double> retryAfter, void (*again)()) {
    ++failures;
    // Failures 1, 2 and 3 give 2, 4 and 8 seconds; the eighth gives 256 and the ninth 512, which
    // the cap cuts to 300. The jitter is applied after the cap, so a capped wait lies between 150
    // and 300 seconds.
    const double exponential = BACKOFF_BASE_SECONDS * std::pow(2.0, std::min(failures - 1, 30));
    const double spread = std::uniform_real_distribution<double>(1.0 - BACKOFF_JITTER, 1.0)(jitter);
    double delay = std::min(BACKOFF_MAX_SECONDS, exponential) * spread;
    const double now = Now();
    retryAfterUntil = 0;
    if ((status == 429 || status == 503) && retryAfter) {
        // The server's wait wins, even over a short back-off; a day at most.
        const double asked = std::min(*retryAfter, 86400.0);
        delay = std::max(delay, asked);
        // Kept apart from the longer delay: with a back-off of 200 seconds and a Retry-After of
        // 10, a session-end upload may go after 10.
        retryAfterUntil = now + asked;
    }
    nextAttemptAt = now + delay;
    const std::uint64_t ticket = ++retryTicket;
    Debug::LogWarning("ServerAnalytics " + uploadPath + ": upload answered " + std::to_string(status) +
                      "; the records stay queued; retry in " + std::to_string(delay) + " s (failure " +
                      std::to_string(failures) + " in a row)");
    // Without a timer the records wait until someone calls Upload after nextAttemptAt.
    if (!scheduler || !again) return;
    const std::uint64_t sentIn = generation;
    scheduler(delay, [this, ticket, sentIn, again] {
        if (ticket != retryTicket || sentIn != generation) return;
        // This is the retry the wait was for.
        nextAttemptAt = 0;
        again();
    });
}

void ServerLogChannel::OnUploaded(long status, std::optional<double> retryAfter, std::uint64_t lastSent,
                                  std::size_t sent, void (*again)()) {
    // Cleared first, because again() below may start the next upload from inside this call.
    inFlight = false;
    if (status == 200) {
        failures = 0;
        nextAttemptAt = 0;
        retryAfterUntil = 0;
        // Only what was sent leaves; records logged meanwhile wait for the next upload.
        while (!numbers.empty() && numbers.front() <= lastSent) {
            // Compared by number, not by count, since a full queue may have dropped sent records
            // meanwhile. If 1 to 500 were sent and 1 to 3 dropped since, 4 to 500 leave; popping
            // 500 records would also take three unsent ones.
            numbers.pop_front();
            queue.pop_front();
        }
        writer.DropThrough(lastSent);
        if (queue.empty()) {
            loaded = false;
            batchLimit = MAX_BATCH_RECORDS;
            return;
        }
        // A backlog drains in one go, one batch at a time (a batch size a 413
        // taught stays until the queue is empty).
        if (again) again();
        return;
    }
    if (status == 413) {
        if (sent > 1) {
            // Halves what was really sent, as the byte limit may have kept the batch below
            // batchLimit. Repeated refusals of 500 give 250, 125, 62 and so on down to 1.
            batchLimit = std::max<std::size_t>(1, sent / 2);
            Debug::LogWarning("ServerAnalytics " + uploadPath + ": batch of " + std::to_string(sent) +
                              " records refused as too large; sending " + std::to_string(batchLimit));
            if (again) again();
            return;
        }
        // If a full queue has dropped the sent record meanwhile, the front is a different, unsent
        // one and must stay.
        if (sent == 1 && !numbers.empty() && numbers.front() == lastSent) {
            Debug::LogWarning("ServerAnalytics " + uploadPath + ": a single record of " +
                              std::to_string(queue.front().size()) + " bytes is refused as too large; dropped it");
            numbers.pop_front();
            queue.pop_front();
            ++dropped;
            writer.DropThrough(lastSent);
            // No drain behind it: a backend that refuses every record as too
            // large must not empty the queue in one go.
            batchLimit = MAX_BATCH_RECORDS;
        }
        return;
    }
    BackOff(status, retryAfter, again);
}

void ServerLogChannel::Reset(const std::filesystem::path& newFolder) {
    // SetFile clears the copy a running job works on, so the job has to end first.
    writer.WaitIdle();
    folder = newFolder;
    writer.SetFile(FilePath());
    loaded = false;
    readOnce = false;
    queue.clear();
    numbers.clear();
    nextNumber = 1;
    dropped = 0;
    inFlight = false;
    batchLimit = MAX_BATCH_RECORDS;
    // Raised, not set back to 0, so that answers and retries from before the reset never match.
    ++generation;
    ClearBackoff();
}

}  // namespace Analytics
