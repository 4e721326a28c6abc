#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>

namespace GameServer {

/// Counters for GET /metrics, in the Prometheus text format. Counting a
/// request takes no exclusive lock once its route and status were seen:
/// the counters are atomics, found under a shared lock. Route labels are
/// the route table's patterns (or "other"), so the series are bounded; every
/// label value is escaped all the same.
class Metrics {
public:
    Metrics();

    void CountRequest(std::string_view route, int status, double seconds);
    void AddIngested(std::int64_t stored, std::int64_t duplicates, std::int64_t invalid);
    void CountStorageError() { storageErrors.fetch_add(1); }
    void CountRateLimited() { rateLimited.fetch_add(1); }
    void CountRankRebuild() { rankRebuilds.fetch_add(1); }

    /// Requests between their headers and their answer.
    void AddInFlight(int delta) { inFlight.fetch_add(delta, std::memory_order_relaxed); }
    /// A request handed to the worker pool waited `seconds` for a thread.
    void CountWorkerWait(double seconds);
    void CountWorkerRejected() { workerRejected.fetch_add(1); }
    /// The storage's waits for a pooled connection so far (PostgreSQL), as it counts them.
    void SetStoragePoolWaits(std::int64_t count, double seconds) {
        storagePoolWaits.store(count, std::memory_order_relaxed);
        storagePoolWaitSeconds.store(seconds, std::memory_order_relaxed);
    }
    void SetWorkerQueue(std::int64_t queued) { workerQueued.store(queued, std::memory_order_relaxed); }
    void CountConnectionRefused() { connectionsRefused.fetch_add(1); }
    void CountAcceptError() { acceptErrors.fetch_add(1); }
    void AddConnections(int delta) { connections.fetch_add(delta, std::memory_order_relaxed); }
    void SetInflightBodyBytes(std::int64_t bytes) { inflightBodyBytes.store(bytes, std::memory_order_relaxed); }

    /// Per game: games exist only once the operator created them, so the series stay bounded.
    void CountRegistration(const std::string& game);
    void CountScoreWrite(const std::string& game, std::int32_t board);
    void CountRecords(const std::string& game, const std::string& channel, std::int64_t stored, std::int64_t invalid);

    std::string Render() const;

    /// `value` as a label value of the text exposition format (\\, \" and \n escaped).
    static std::string EscapeLabel(std::string_view value);

private:
    static constexpr std::array<double, 12> BUCKETS = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                       0.05,   0.1,   0.25,   0.5,   1.0,  2.5};
    struct Route {
        /// Requests whose latency falls in (BUCKETS[i - 1], BUCKETS[i]]; the last slot is beyond them all.
        std::array<std::atomic<std::int64_t>, BUCKETS.size() + 1> slots{};
        std::atomic<std::int64_t> count{0};
        std::atomic<double> sum{0};
        std::map<int, std::atomic<std::int64_t>> statuses;  ///< inserted under the exclusive lock only
    };
    mutable std::shared_mutex mutex;
    std::map<std::string, std::unique_ptr<Route>, std::less<>> routes;
    std::atomic<std::int64_t> ingested{0};
    std::atomic<std::int64_t> duplicates{0};
    std::atomic<std::int64_t> invalid{0};
    std::atomic<std::int64_t> storageErrors{0};
    std::atomic<std::int64_t> rateLimited{0};
    std::atomic<std::int64_t> rankRebuilds{0};
    std::atomic<std::int64_t> inFlight{0};
    std::atomic<std::int64_t> workerWaits{0};
    std::atomic<double> workerWaitSeconds{0};
    std::atomic<std::int64_t> workerRejected{0};
    std::atomic<std::int64_t> storagePoolWaits{-1};  ///< -1: the storage keeps no pool
    std::atomic<double> storagePoolWaitSeconds{0};
    std::atomic<std::int64_t> workerQueued{0};
    std::atomic<std::int64_t> connectionsRefused{0};
    std::atomic<std::int64_t> acceptErrors{0};
    std::atomic<std::int64_t> connections{0};
    std::atomic<std::int64_t> inflightBodyBytes{0};
    double startTime = 0;

    /// Per-game counters: family name -> rendered label set -> count.
    mutable std::mutex gameMutex;
    std::map<std::string, std::map<std::string, std::int64_t>> gameCounters;
    void AddGameCounter(const std::string& family, const std::string& labels, std::int64_t delta);
};

}  // namespace GameServer
