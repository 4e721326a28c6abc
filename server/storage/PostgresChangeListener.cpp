/*
 * Runs a background thread that holds one PostgreSQL connection, listens on a channel and turns
 * what it hears into a counter that other threads read. The constructor opens a wake pipe and
 * starts the thread; Run connects and reconnects, Listen serves one connection until it fails, and
 * Wait is where both sleep. The atomics are the shared state: the counter means something while
 * listening is true, and stopping together with a byte in the pipe ends the thread.
 */
#include "server/storage/PostgresChangeListener.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <poll.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <chrono>

namespace GameServer {

PostgresChangeListener::PostgresChangeListener(std::string connection) : connectionString(std::move(connection)) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead = fds[0];
        wakeWrite = fds[1];
        thread = std::thread([this] { Run(); });
    } else {
        spdlog::warn("postgres: cannot listen for changes (no pipe): nothing is kept in memory");
    }
}

// The order matters: stopping is set before the byte is written, so the woken thread sees it, and
// the pipe is closed after the join, when nothing polls it any more.
PostgresChangeListener::~PostgresChangeListener() {
    stopping = true;
    if (wakeWrite >= 0) {
        char byte = 1;
        [[maybe_unused]] auto written = write(wakeWrite, &byte, 1);
    }
    if (thread.joinable()) thread.join();
    if (wakeRead >= 0) close(wakeRead);
    if (wakeWrite >= 0) close(wakeWrite);
}

std::optional<std::uint64_t> PostgresChangeListener::Stamp() const {
    if (!listening.load()) return std::nullopt;
    return heard.load();
}

// The wake byte is never read out, so once it is written each later poll returns at once. A
// time-out also gives true; a negative fd leaves the pipe alone to watch.
bool PostgresChangeListener::Wait(int fd, int milliseconds) {
    pollfd fds[2] = {{wakeRead, POLLIN, 0}, {fd, POLLIN, 0}};
    int count = fd >= 0 ? 2 : 1;
    poll(fds, static_cast<nfds_t>(count), milliseconds);
    return !stopping.load();
}

void PostgresChangeListener::Listen(pg_conn* connection) {
    PGresult* result = PQexec(connection, (std::string("LISTEN ") + CHANNEL).c_str());
    bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    if (!ok) {
        spdlog::warn("postgres: LISTEN failed: {}", PQerrorMessage(connection));
        return;
    }
    // Anything may have changed while nobody listened.
    heard.fetch_add(1);
    // Set after the counter moved, so the first stamp handed out differs from the one before the
    // gap.
    listening = true;
    spdlog::info("postgres: listening for changes; kept reads are fresh");
    int socket = PQsocket(connection);
    auto quietSince = std::chrono::steady_clock::now();
    while (Wait(socket, static_cast<int>(PROBE_AFTER.count()))) {
        if (PQconsumeInput(connection) == 0) break;
        bool any = false;
        while (PGnotify* notify = PQnotifies(connection)) {
            any = true;
            PQfreemem(notify);
        }
        auto now = std::chrono::steady_clock::now();
        // A burst counts as one step: that the stamp moved matters, not by how much. A
        // notification at 4 s puts the next probe near 14 s.
        if (any) {
            heard.fetch_add(1);
            quietSince = now;
        } else if (now - quietSince >= PROBE_AFTER) {
            // A connection that died without a word would leave the stamp
            // still forever: ask something now and then.
            PGresult* probe = PQexec(connection, "SELECT 1");
            bool alive = PQresultStatus(probe) == PGRES_TUPLES_OK;
            PQclear(probe);
            if (!alive) break;
            quietSince = now;
            // What arrived during the probe waits in libpq, not on the socket.
            bool during = false;
            while (PGnotify* notify = PQnotifies(connection)) {
                during = true;
                PQfreemem(notify);
            }
            if (during) heard.fetch_add(1);
        }
        if (PQstatus(connection) != CONNECTION_OK) break;
    }
    listening = false;
    heard.fetch_add(1);
    if (!stopping.load()) spdlog::warn("postgres: change listener lost its connection; reading uncached until back");
}

void PostgresChangeListener::Run() {
    bool warned = false;
    while (!stopping.load()) {
        pg_conn* connection = PQconnectdb(connectionString.c_str());
        if (PQstatus(connection) == CONNECTION_OK) {
            warned = false;
            Listen(connection);
        } else if (!warned) {
            spdlog::warn("postgres: change listener cannot connect ({}); retrying", PQerrorMessage(connection));
            warned = true;
        }
        PQfinish(connection);
        // No socket here: this is a one-second pause between attempts that the wake byte cuts
        // short.
        if (!Wait(-1, 1000)) break;
    }
}

}  // namespace GameServer
