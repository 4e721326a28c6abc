#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace GameServer {

/// Counters for GET /metrics, in the Prometheus text format.
class Metrics {
public:
    void CountRequest(const std::string& route, int status, double seconds);
    void AddIngested(std::int64_t stored, std::int64_t duplicates, std::int64_t invalid);
    void CountStorageError() { storageErrors.fetch_add(1); }
    void CountRateLimited() { rateLimited.fetch_add(1); }
    std::string Render() const;

    std::int64_t StorageErrors() const { return storageErrors.load(); }

private:
    static constexpr std::array<double, 12> BUCKETS = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                       0.05,   0.1,   0.25,   0.5,   1.0,  2.5};
    struct Histogram {
        std::array<std::int64_t, BUCKETS.size()> counts{};
        std::int64_t count = 0;
        double sum = 0;
    };
    mutable std::mutex mutex;
    std::map<std::pair<std::string, int>, std::int64_t> requests;
    std::map<std::string, Histogram> latency;
    std::atomic<std::int64_t> ingested{0};
    std::atomic<std::int64_t> duplicates{0};
    std::atomic<std::int64_t> invalid{0};
    std::atomic<std::int64_t> storageErrors{0};
    std::atomic<std::int64_t> rateLimited{0};
};

}  // namespace GameServer
