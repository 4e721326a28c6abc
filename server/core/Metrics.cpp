#include "server/core/Metrics.h"

#include <sstream>

namespace GameServer {

void Metrics::CountRequest(const std::string& route, int status, double seconds) {
    std::lock_guard lock(mutex);
    requests[{route, status}] += 1;
    auto& histogram = latency[route];
    for (std::size_t i = 0; i < BUCKETS.size(); ++i)
        if (seconds <= BUCKETS[i]) histogram.counts[i] += 1;
    histogram.count += 1;
    histogram.sum += seconds;
}

void Metrics::AddIngested(std::int64_t stored, std::int64_t duplicateCount, std::int64_t invalidCount) {
    ingested.fetch_add(stored);
    duplicates.fetch_add(duplicateCount);
    invalid.fetch_add(invalidCount);
}

std::string Metrics::Render() const {
    std::ostringstream out;
    std::lock_guard lock(mutex);
    out << "# HELP gameserver_requests_total HTTP requests by route and status.\n"
        << "# TYPE gameserver_requests_total counter\n";
    for (const auto& [key, count] : requests)
        out << "gameserver_requests_total{route=\"" << key.first << "\",status=\"" << key.second << "\"} " << count
            << "\n";
    out << "# HELP gameserver_request_duration_seconds Request latency by route.\n"
        << "# TYPE gameserver_request_duration_seconds histogram\n";
    for (const auto& [route, histogram] : latency) {
        for (std::size_t i = 0; i < BUCKETS.size(); ++i)
            out << "gameserver_request_duration_seconds_bucket{route=\"" << route << "\",le=\"" << BUCKETS[i] << "\"} "
                << histogram.counts[i] << "\n";
        out << "gameserver_request_duration_seconds_bucket{route=\"" << route << "\",le=\"+Inf\"} " << histogram.count
            << "\n";
        out << "gameserver_request_duration_seconds_sum{route=\"" << route << "\"} " << histogram.sum << "\n";
        out << "gameserver_request_duration_seconds_count{route=\"" << route << "\"} " << histogram.count << "\n";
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
