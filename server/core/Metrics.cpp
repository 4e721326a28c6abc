/*
 * Collects the server's counters and writes them out as Prometheus text. Request handling and the
 * other parts of the server add to atomics or, for per-game series, to a map under gameMutex;
 * Render reads them all and adds figures fetched from /proc at that moment. The route map has its
 * own shared mutex: counting into an existing entry and rendering share it, while inserting a
 * route or status takes it exclusively. Values are read one by one, so a scrape is not a single
 * instant across families.
 */
#include "server/core/Metrics.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <vector>

#ifndef GAMESERVER_VERSION
#define GAMESERVER_VERSION "dev"
#endif

namespace GameServer {
namespace {

// Figures that cannot be read stay 0.
struct ProcessFigures {
    double cpuSeconds = 0;
    double residentBytes = 0;
    double openFds = 0;
    double maxFds = 0;
};

// Reads Linux's /proc anew at each call and keeps nothing between calls.
ProcessFigures ReadProcess() {
    ProcessFigures figures;
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command name, which is in parentheses and may hold spaces.
    if (auto close = text.rfind(')'); close != std::string::npos) {
        // Skips ") ", so values[0] is field 3 and field n sits at index n - 3: utime 14 at 11,
        // stime 15 at 12, rss 24 at 21. Searching for the last parenthesis copes with a command
        // name that contains one.
        std::istringstream fields(text.substr(close + 2));
        std::vector<std::string> values;
        for (std::string value; fields >> value;) values.push_back(value);
        double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
        // utime and stime are fields 14 and 15, rss field 24 (1-based, counting pid and comm).
        if (values.size() > 21 && tick > 0) {
            // Clock ticks to seconds: 250 user and 50 system ticks at 100 per second make 3.
            figures.cpuSeconds = (std::stod(values[11]) + std::stod(values[12])) / tick;
            // The kernel gives rss in pages: 1000 pages of 4096 bytes are 4096000 bytes.
            figures.residentBytes = std::stod(values[21]) * static_cast<double>(::sysconf(_SC_PAGESIZE));
        }
    }
    // With an error code, a directory that cannot be listed ends the loop instead of throwing out
    // of Render. The stat stream and the listing itself hold descriptors at this point, so they
    // are in the count.
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
        figures.openFds += 1;
    std::ifstream limits("/proc/self/limits");
    for (std::string line; std::getline(limits, line);) {
        if (!line.starts_with("Max open files")) continue;
        // The first number after the 14-character title is the soft limit, the one the process
        // runs into.
        std::istringstream words(line.substr(14));
        words >> figures.maxFds;
    }
    return figures;
}

}  // namespace

// Wall-clock time, because the exported figure is seconds since the epoch; it is taken once, when
// the object is constructed.
Metrics::Metrics()
    : startTime(std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count()) {}

std::string Metrics::EscapeLabel(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    // One pass over the input, so the backslash put before a quote is not escaped again. An
    // unescaped quote would end the label value early, and a raw newline would break the sample's
    // line.
    for (char c : value) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '"') {
            out += "\\\"";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

// Tries the shared lock first and falls back to the exclusive one when the route or the status is
// new. Exactly one of the two paths counts the request.
void Metrics::CountRequest(std::string_view route, int status, double seconds) {
    // Finds the first bound not below the latency: 0.003 s goes to slot 3 (bound 0.005), exactly
    // 0.005 s goes there too, and 3 s passes all twelve bounds into slot 12.
    std::size_t slot = 0;
    while (slot < BUCKETS.size() && seconds > BUCKETS[slot]) ++slot;
    // Relaxed order is enough for independent totals, but a reader may see one of these additions
    // without the next.
    auto count = [&](Route& stats, std::atomic<std::int64_t>& byStatus) {
        byStatus.fetch_add(1, std::memory_order_relaxed);
        stats.slots[slot].fetch_add(1, std::memory_order_relaxed);
        stats.count.fetch_add(1, std::memory_order_relaxed);
        stats.sum.fetch_add(seconds, std::memory_order_relaxed);
    };
    {
        // Holding the lock through the count keeps inserts out while the maps are being searched.
        std::shared_lock lock(mutex);
        if (auto it = routes.find(route); it != routes.end()) {
            if (auto found = it->second->statuses.find(status); found != it->second->statuses.end()) {
                count(*it->second, found->second);
                return;
            }
        }
    }
    // The shared lock was released before this one is taken, so another thread may have added the
    // route meanwhile; hence the second lookup.
    std::unique_lock lock(mutex);
    auto it = routes.find(route);
    if (it == routes.end()) it = routes.emplace(std::string(route), std::make_unique<Route>()).first;
    // A new status starts at 0 here, inside the exclusive lock, since inserting would disturb
    // threads searching or rendering the map.
    count(*it->second, it->second->statuses[status]);
}

void Metrics::AddIngested(std::int64_t stored, std::int64_t duplicateCount, std::int64_t invalidCount) {
    ingested.fetch_add(stored);
    duplicates.fetch_add(duplicateCount);
    invalid.fetch_add(invalidCount);
}

// Sum and count form a summary: the sum's growth divided by the count's growth is the mean wait.
void Metrics::CountWorkerWait(double seconds) {
    workerWaits.fetch_add(1, std::memory_order_relaxed);
    workerWaitSeconds.fetch_add(seconds, std::memory_order_relaxed);
}

// The rendered label text is the key, so a series needs its labels in the same order at each call.
// A delta of 0 still creates the series. Render prints the families it lists by name; a new family
// has to be added there as well.
void Metrics::AddGameCounter(const std::string& family, const std::string& labels, std::int64_t delta) {
    std::lock_guard lock(gameMutex);
    gameCounters[family][labels] += delta;
}

void Metrics::CountRegistration(const std::string& game) {
    AddGameCounter("gameserver_registrations_total", "game=\"" + EscapeLabel(game) + "\"", 1);
}

void Metrics::CountScoreWrite(const std::string& game, std::int32_t board) {
    AddGameCounter("gameserver_score_writes_total",
                   "game=\"" + EscapeLabel(game) + "\",board=\"" + std::to_string(board) + "\"", 1);
}

// Both series are touched even when one amount is 0, so a channel without invalid records shows an
// explicit 0.
void Metrics::CountRecords(const std::string& game, const std::string& channel, std::int64_t stored,
                           std::int64_t invalidCount) {
    std::string labels = "game=\"" + EscapeLabel(game) + "\",channel=\"" + EscapeLabel(channel) + "\"";
    AddGameCounter("gameserver_game_records_total", labels, stored);
    AddGameCounter("gameserver_game_records_invalid_total", labels, invalidCount);
}

std::string Metrics::Render() const {
    std::ostringstream out;
    // The default of 6 digits would print 1234567 as 1.23457e+06 and lose increments.
    out.precision(15);
    // Writes the header lines that go once before a family's samples.
    auto family = [&](const char* name, const char* type, const char* help) {
        out << "# HELP " << name << " " << help << "\n# TYPE " << name << " " << type << "\n";
    };
    auto single = [&](const char* name, const char* type, const char* help, double value) {
        family(name, type, help);
        out << name << " " << value << "\n";
    };
    {
        // Shared is enough, as the counters are atomic; it only has to keep inserts away from the
        // iteration. The lock ends with this block, before gameMutex is taken.
        std::shared_lock lock(mutex);
        family("gameserver_requests_total", "counter", "HTTP requests by route and status.");
        for (const auto& [route, stats] : routes)
            for (const auto& [status, count] : stats->statuses)
                out << "gameserver_requests_total{route=\"" << EscapeLabel(route) << "\",status=\"" << status << "\"} "
                    << count.load() << "\n";
        family("gameserver_request_duration_seconds", "histogram", "Request latency by route.");
        for (const auto& [route, stats] : routes) {
            std::string label = EscapeLabel(route);
            // Read once each: +Inf and _count agree with the buckets even while requests are counted.
            std::int64_t cumulative = 0;
            for (std::size_t i = 0; i < BUCKETS.size(); ++i) {
                // Slots hold separate ranges while the format wants running totals: slots 2, 1, 0
                // print as 2, 3, 3.
                cumulative += stats->slots[i].load();
                out << "gameserver_request_duration_seconds_bucket{route=\"" << label << "\",le=\"" << BUCKETS[i]
                    << "\"} " << cumulative << "\n";
            }
            cumulative += stats->slots[BUCKETS.size()].load();
            out << "gameserver_request_duration_seconds_bucket{route=\"" << label << "\",le=\"+Inf\"} " << cumulative
                << "\n";
            out << "gameserver_request_duration_seconds_sum{route=\"" << label << "\"} " << stats->sum.load() << "\n";
            out << "gameserver_request_duration_seconds_count{route=\"" << label << "\"} " << cumulative << "\n";
        }
    }
    single("gameserver_records_ingested_total", "counter", "Event-log records stored.",
           static_cast<double>(ingested.load()));
    single("gameserver_records_duplicate_total", "counter", "Event-log records already stored (resent batches).",
           static_cast<double>(duplicates.load()));
    single("gameserver_records_invalid_total", "counter", "Event-log records kept aside as not well-formed.",
           static_cast<double>(invalid.load()));
    single("gameserver_storage_errors_total", "counter", "Requests that failed in the storage.",
           static_cast<double>(storageErrors.load()));
    single("gameserver_rate_limited_total", "counter", "Requests answered 429.",
           static_cast<double>(rateLimited.load()));
    single("gameserver_rank_index_rebuilds_total", "counter", "Rank-index rebuilds from storage.",
           static_cast<double>(rankRebuilds.load()));
    single("gameserver_requests_in_flight", "gauge", "Requests read and not yet answered.",
           static_cast<double>(inFlight.load()));
    single("gameserver_connections", "gauge", "Open client connections.", static_cast<double>(connections.load()));
    single("gameserver_connections_refused_total", "counter", "Connections answered 503 beyond --max-connections.",
           static_cast<double>(connectionsRefused.load()));
    single("gameserver_accept_errors_total", "counter", "Failed accepts (descriptors exhausted and the like).",
           static_cast<double>(acceptErrors.load()));
    single("gameserver_inflight_body_bytes", "gauge", "Request-body bytes reserved by requests being read.",
           static_cast<double>(inflightBodyBytes.load()));
    single("gameserver_worker_queue", "gauge", "Requests waiting for a handler thread.",
           static_cast<double>(workerQueued.load()));
    family("gameserver_worker_wait_seconds", "summary", "Time requests waited for a handler thread.");
    out << "gameserver_worker_wait_seconds_sum " << workerWaitSeconds.load() << "\n"
        << "gameserver_worker_wait_seconds_count " << workerWaits.load() << "\n";
    single("gameserver_worker_rejected_total", "counter", "Requests answered 503 with the worker queue full.",
           static_cast<double>(workerRejected.load()));
    // Stays -1 until SetStoragePoolWaits is called, and until then the family is left out.
    if (storagePoolWaits.load() >= 0) {
        family("gameserver_storage_pool_wait_seconds", "summary",
               "Time requests waited for a pooled database connection.");
        out << "gameserver_storage_pool_wait_seconds_sum " << storagePoolWaitSeconds.load() << "\n"
            << "gameserver_storage_pool_wait_seconds_count " << storagePoolWaits.load() << "\n";
    }
    {
        std::lock_guard lock(gameMutex);
        const std::pair<const char*, const char*> families[] = {
            {"gameserver_registrations_total", "Players registered, per game."},
            {"gameserver_score_writes_total", "Score writes, per game and board."},
            {"gameserver_game_records_total", "Event-log records stored, per game and channel."},
            {"gameserver_game_records_invalid_total", "Event-log records not well-formed, per game and channel."}};
        for (const auto& [name, help] : families) {
            family(name, "counter", help);
            // The labels were escaped when counted, so they go out as stored. A family without
            // series still prints its header.
            if (auto it = gameCounters.find(name); it != gameCounters.end())
                for (const auto& [labels, count] : it->second) out << name << "{" << labels << "} " << count << "\n";
        }
    }
    // File reads happen after both locks are released, so they do not hold up counting.
    auto process = ReadProcess();
    single("process_cpu_seconds_total", "counter", "User and system CPU time spent in seconds.", process.cpuSeconds);
    single("process_resident_memory_bytes", "gauge", "Resident memory size in bytes.", process.residentBytes);
    single("process_open_fds", "gauge", "Number of open file descriptors.", process.openFds);
    single("process_max_fds", "gauge", "Maximum number of open file descriptors.", process.maxFds);
    single("process_start_time_seconds", "gauge", "Start time of the process since unix epoch in seconds.", startTime);
    family("gameserver_build_info", "gauge", "The server's version (always 1).");
    out << "gameserver_build_info{version=\"" << EscapeLabel(GAMESERVER_VERSION) << "\"} 1\n";
    return out.str();
}

}  // namespace GameServer
