#include "server/console/LoginThrottle.h"

#include <algorithm>
#include <cctype>

namespace GameServer {
namespace {

// Keys are cut short: a name or address longer than any real one is
// refused anyway, and must not make the table large.
constexpr std::size_t MAX_KEY_TEXT = 80;

std::string NameKey(const std::string& name) {
    std::string key = "name:";
    for (char c : name.substr(0, MAX_KEY_TEXT)) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

std::string AddressKey(const std::string& address) { return "address:" + address.substr(0, MAX_KEY_TEXT); }

}  // namespace

int LoginThrottle::WaitFor(const std::string& key, std::int64_t now) {
    auto it = failures.find(key);
    if (it == failures.end()) return 0;
    auto& times = it->second;
    while (!times.empty() && times.front() <= now - WINDOW_SECONDS) times.pop_front();
    if (times.size() < static_cast<std::size_t>(MAX_FAILURES)) return 0;
    // Wait until enough failures have left the window for one more try.
    const std::int64_t freeAt = times[times.size() - MAX_FAILURES] + WINDOW_SECONDS;
    return static_cast<int>(std::max<std::int64_t>(1, freeAt - now));
}

int LoginThrottle::WaitSeconds(const std::string& name, const std::string& address, std::int64_t now) {
    std::lock_guard lock(mutex);
    return std::max(WaitFor(NameKey(name), now), WaitFor(AddressKey(address), now));
}

void LoginThrottle::Failed(const std::string& name, const std::string& address, std::int64_t now) {
    std::lock_guard lock(mutex);
    if (failures.size() >= MAX_KEYS) Sweep(now);
    for (const std::string& key : {NameKey(name), AddressKey(address)}) {
        auto& times = failures[key];
        times.push_back(now);
        // More than the limit tells nothing more.
        while (times.size() > static_cast<std::size_t>(MAX_FAILURES)) times.pop_front();
    }
}

void LoginThrottle::Succeeded(const std::string& name) {
    std::lock_guard lock(mutex);
    failures.erase(NameKey(name));
}

void LoginThrottle::Sweep(std::int64_t now) {
    std::erase_if(failures, [&](const auto& entry) {
        return entry.second.empty() || entry.second.back() <= now - WINDOW_SECONDS;
    });
    // Still full (an attack from everywhere): forget the keys whose last failure is oldest.
    if (failures.size() >= MAX_KEYS) {
        std::vector<std::pair<std::int64_t, std::string>> byLast;
        byLast.reserve(failures.size());
        for (const auto& [key, times] : failures) byLast.emplace_back(times.back(), key);
        const std::size_t drop = failures.size() - MAX_KEYS / 2;
        std::nth_element(byLast.begin(), byLast.begin() + static_cast<std::ptrdiff_t>(drop), byLast.end());
        for (std::size_t i = 0; i < drop; ++i) failures.erase(byLast[i].second);
    }
}

}  // namespace GameServer
