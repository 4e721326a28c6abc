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
/// the counters are atomics, found under a shared lock.
class Metrics {
public:
    void CountRequest(std::string_view route, int status, double seconds);
    void AddIngested(std::int64_t stored, std::int64_t duplicates, std::int64_t invalid);
    void CountStorageError() { storageErrors.fetch_add(1); }
    void CountRateLimited() { rateLimited.fetch_add(1); }
    std::string Render() const;

    std::int64_t StorageErrors() const { return storageErrors.load(); }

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
};

}  // namespace GameServer
