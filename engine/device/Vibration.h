#pragma once
#include <cstddef>
#include <vector>

#include <nlohmann/json.hpp>

namespace Engine {

/// The device's vibrator. Desktop builds have none: a request writes a
/// developer log line and is recorded, so tests and the state dump can see
/// what the game asked for. Requests are kept for the whole process (Clear
/// them at the start of a test).
class Vibration {
public:
    /// Asks for a vibration of `milliseconds` (values below 1 are ignored with a log line).
    static void Vibrate(int milliseconds);
    /// Durations requested so far, oldest first (the latest MAX_REQUESTS).
    static std::vector<int> Requests();
    static void Clear();
    /// For the state dump: {"count": total requests, "requests": [ms, ...]}.
    static nlohmann::json Summary();

    static constexpr std::size_t MAX_REQUESTS = 256;
};

}  // namespace Engine
