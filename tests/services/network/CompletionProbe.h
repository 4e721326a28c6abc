#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

/// Records every completion of one request. Tests drain the main-thread
/// dispatcher themselves (they are the main thread) until the call arrives.
class CompletionProbe {
public:
    CompletionProbe();

    /// A completion callback that records into this probe (shared state, so
    /// the callback may outlive the probe).
    std::function<void(long, std::string, std::string)> Callback() const;

    int Calls() const;
    long Code() const;
    std::string Message() const;
    std::string Data() const;
    /// True when every call ran on the thread that drained the dispatcher.
    bool RanOnDrainingThread() const;
    /// Position of the first call among all probes' calls (1 = first), 0 if none.
    int Order() const;

    /// Drains until the first call arrived (at most `limit`); true if it did.
    bool Wait(std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

    /// Drains the dispatcher until `done` holds or `limit` passes.
    static bool PumpUntil(const std::function<bool()>& done,
                          std::chrono::milliseconds limit = std::chrono::seconds(10));
    /// Keeps draining for a while (to see that nothing more arrives).
    static void PumpFor(std::chrono::milliseconds duration);

private:
    struct State {
        mutable std::mutex mutex;
        int calls = 0;
        long code = -1;
        std::string message;
        std::string data;
        bool onDrainingThread = true;
        int order = 0;
    };
    std::shared_ptr<State> state;
};
