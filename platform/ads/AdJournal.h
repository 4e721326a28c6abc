#pragma once
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Platform {

/// What the ad-mediation stand-in was asked and what it delivered, in
/// order. Safe from any thread. Runs of the same entry (a query made every
/// frame) are kept as one entry with a count, so long plays stay readable.
/// Each list is a ring of the MAX_ENTRIES most recent entries: older ones are
/// dropped and counted, so a long run (or a busy ad loop) cannot grow memory.
class AdJournal {
public:
    struct Entry {
        std::string name;
        int type = -1;       // ad-type flags; -1 when the call has none
        std::string detail;  // placement, or the callback's arguments
        std::string thread;  // callbacks: "sdk", "main" or "other"
        int count = 1;
    };
    static constexpr std::size_t MAX_ENTRIES = 1000;

    void RecordCall(std::string name, int type = -1, std::string detail = {});
    void RecordCallback(std::string name, std::string detail, std::string thread);
    std::vector<Entry> Calls() const;
    std::vector<Entry> Callbacks() const;
    /// Entries pushed out of each ring so far.
    std::size_t DroppedCalls() const;
    std::size_t DroppedCallbacks() const;
    /// {"calls": [...], "callbacks": [...], "droppedCalls": N, "droppedCallbacks": M}
    nlohmann::json ToJson() const;
    void Clear();

private:
    static void Append(std::deque<Entry>& list, std::size_t& dropped, Entry entry);
    static nlohmann::json ListJson(const std::deque<Entry>& list);

    mutable std::mutex mutex;
    std::deque<Entry> calls;
    std::deque<Entry> callbacks;
    std::size_t droppedCalls = 0;
    std::size_t droppedCallbacks = 0;
};

}  // namespace Platform
