#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace GameServer {

/// A count several servers share (Redis), so N servers together allow a
/// limit once, not N times.
class SharedRateCounter {
public:
    virtual ~SharedRateCounter() = default;
    /// Adds one to `key`'s count in the current window of `windowSeconds`
    /// and returns the count; none when the shared store cannot answer (the
    /// caller then counts on its own).
    virtual std::optional<std::int64_t> Increment(const std::string& key, int windowSeconds) = 0;
};

}  // namespace GameServer
