/*
 * Counts requests, ingestion results and errors in atomics and prints them as one Prometheus text
 * page. CountRequest sorts a latency into a histogram slot and raises the counters of its route;
 * Render walks the same map and turns the slots into the cumulative buckets the format asks for.
 * The mutex guards the shape of the maps, not the numbers: counting and rendering share it, and
 * only a new route or status takes it exclusively. Increments can land while a page is being
 * written, so its figures may be a few requests apart.
 */
#include "server/core/Metrics.h"

#include <sstream>

namespace GameServer {

void Metrics::CountRequest(std::string_view route, int status, double seconds) {
    // The first bound not below the latency wins: 0.003 s passes 0.0005, 0.001 and 0.0025 and
    // stops at slot 3 (0.005). Exactly 0.005 lands there too, and anything above 2.5 ends in slot
    // 12, one past the bounds.
    std::size_t slot = 0;
    while (slot < BUCKETS.size() && seconds > BUCKETS[slot]) ++slot;
    auto count = [&](Route& stats, std::atomic<std::int64_t>& byStatus) {
        byStatus.fetch_add(1, std::memory_order_relaxed);
        stats.slots[slot].fetch_add(1, std::memory_order_relaxed);
        stats.count.fetch_add(1, std::memory_order_relaxed);
        stats.sum.fetch_add(seconds, std::memory_order_relaxed);
    };
    {
        std::shared_lock lock(mutex);
        if (auto it = routes.find(route); it != routes.end()) {
            if (auto found = it->second->statuses.find(status); found != it->second->statuses.end()) {
                count(*it->second, found->second);
                return;
            }
        }
    }
    std::unique_lock lock(mutex);
    // Looked up again because another thread may have added the route between the two locks. A
    // status not seen before starts at zero.
    auto it = routes.find(route);
    if (it == routes.end()) it = routes.emplace(std::string(route), std::make_unique<Route>()).first;
    count(*it->second, it->second->statuses[status]);
}

void Metrics::AddIngested(std::int64_t stored, std::int64_t duplicateCount, std::int64_t invalidCount) {
    ingested.fetch_add(stored);
    duplicates.fetch_add(duplicateCount);
    invalid.fetch_add(invalidCount);
}

std::string Metrics::Render() const {
    std::ostringstream out;
    // Held for the whole page so no insert changes the maps during the walk; a first request to a
    // new route waits until it ends.
    std::shared_lock lock(mutex);
    out << "# HELP gameserver_requests_total HTTP requests by route and status.\n"
        << "# TYPE gameserver_requests_total counter\n";
    for (const auto& [route, stats] : routes)
        for (const auto& [status, count] : stats->statuses)
            out << "gameserver_requests_total{route=\"" << route << "\",status=\"" << status << "\"} " << count.load()
                << "\n";
    out << "# HELP gameserver_request_duration_seconds Request latency by route.\n"
        << "# TYPE gameserver_request_duration_seconds histogram\n";
    for (const auto& [route, stats] : routes) {
        // Read once each: +Inf and _count agree with the buckets even while requests are counted.
        std::int64_t cumulative = 0;
        for (std::size_t i = 0; i < BUCKETS.size(); ++i) {
            // Slots hold separate ranges, while a Prometheus bucket counts everything up to its
            // bound: slots 2, 1, 0 print as 2, 3, 3.
            cumulative += stats->slots[i].load();
            out << "gameserver_request_duration_seconds_bucket{route=\"" << route << "\",le=\"" << BUCKETS[i] << "\"} "
                << cumulative << "\n";
        }
        cumulative += stats->slots[BUCKETS.size()].load();
        out << "gameserver_request_duration_seconds_bucket{route=\"" << route << "\",le=\"+Inf\"} " << cumulative
            << "\n";
        out << "gameserver_request_duration_seconds_sum{route=\"" << route << "\"} " << stats->sum.load() << "\n";
        out << "gameserver_request_duration_seconds_count{route=\"" << route << "\"} " << cumulative << "\n";
    }
    out << "# HELP gameserver_records_ingested_total Event-log records stored.\n"
        << "# TYPE gameserver_records_ingested_total counter\n"
        << "gameserver_records_ingested_total " << ingested.load() << "\n"
        << "# HELP gameserver_records_duplicate_total Event-log records already stored (resent batches).\n"
        << "# TYPE gameserver_records_duplicate_total counter\n"
        << "gameserver_records_duplicate_total " << duplicates.load() << "\n"
        << "# HELP gameserver_records_invalid_total Event-log records kept aside as not well-formed.\n"
        << "# TYPE gameserver_records_invalid_total counter\n"
        << "gameserver_records_invalid_total " << invalid.load() << "\n"
        << "# HELP gameserver_storage_errors_total Requests that failed in the storage.\n"
        << "# TYPE gameserver_storage_errors_total counter\n"
        << "gameserver_storage_errors_total " << storageErrors.load() << "\n"
        << "# HELP gameserver_rate_limited_total Requests answered 429.\n"
        << "# TYPE gameserver_rate_limited_total counter\n"
        << "gameserver_rate_limited_total " << rateLimited.load() << "\n";
    return out.str();
}

}  // namespace GameServer
