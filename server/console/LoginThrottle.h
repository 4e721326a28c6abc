#pragma once
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace GameServer {

/// Failed console log-ins per operator name and per client address: after
/// MAX_FAILURES within WINDOW_SECONDS for either, log-ins for that name or
/// from that address are refused until the oldest of them is out of the
/// window. Kept in memory by each server (a restart forgets).
class LoginThrottle {
public:
    static constexpr int MAX_FAILURES = 5;
    static constexpr std::int64_t WINDOW_SECONDS = 15 * 60;
    /// Keys kept at most; beyond, the stalest are forgotten first.
    static constexpr std::size_t MAX_KEYS = 100000;

    /// 0 when a log-in may be tried, else the seconds to wait (Retry-After).
    int WaitSeconds(const std::string& name, const std::string& address, std::int64_t now);
    void Failed(const std::string& name, const std::string& address, std::int64_t now);
    /// A successful log-in clears the name's failures (not the address's).
    void Succeeded(const std::string& name);

private:
    std::mutex mutex;
    std::unordered_map<std::string, std::deque<std::int64_t>> failures;

    int WaitFor(const std::string& key, std::int64_t now);
    void Sweep(std::int64_t now);
};

}  // namespace GameServer
