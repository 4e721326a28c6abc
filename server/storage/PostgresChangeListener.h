#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

struct pg_conn;

namespace GameServer {

/// Hears every commit that changes what servers keep in memory (players,
/// their secrets, scores, boards), whichever server or tool made it: a
/// trigger on those tables notifies CHANNEL at commit, and one connection of
/// this process listens. The stamp counts what it heard. While
/// it is not listening (not connected yet, connection lost) there is no
/// stamp, so nothing may be kept; a reconnection moves the stamp.
class PostgresChangeListener {
public:
    static constexpr const char* CHANNEL = "gameserver_changes";
    /// A quiet connection is probed after this long.
    static constexpr std::chrono::milliseconds PROBE_AFTER{10000};

    explicit PostgresChangeListener(std::string connectionString);
    ~PostgresChangeListener();
    PostgresChangeListener(const PostgresChangeListener&) = delete;
    PostgresChangeListener& operator=(const PostgresChangeListener&) = delete;

    std::optional<std::uint64_t> Stamp() const;

private:
    std::string connectionString;
    std::atomic<bool> listening{false};
    std::atomic<bool> stopping{false};
    std::atomic<std::uint64_t> heard{1};
    int wakeRead = -1;  ///< a pipe that wakes the thread to stop
    int wakeWrite = -1;
    std::thread thread;

    void Run();
    /// Listens on one connection until it breaks or the listener stops.
    void Listen(pg_conn* connection);
    /// Waits up to `milliseconds` for `fd` to be readable; false when stopping.
    bool Wait(int fd, int milliseconds);
};

}  // namespace GameServer
