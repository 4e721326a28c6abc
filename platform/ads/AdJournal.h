#pragma once
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Platform {

/// What the ad-mediation stand-in was asked and what it delivered, in
/// order. Safe from any thread. Runs of the same entry (a query made every
/// frame) are kept as one entry with a count, so long plays stay readable.
class AdJournal {
public:
    struct Entry {
        std::string name;
        int type = -1;          // ad-type flags; -1 when the call has none
        std::string detail;     // placement, or the callback's arguments
        std::string thread;     // callbacks: "sdk", "main" or "other"
        int count = 1;
    };

    void RecordCall(std::string name, int type = -1, std::string detail = {});
    void RecordCallback(std::string name, std::string detail, std::string thread);
    std::vector<Entry> Calls() const;
    std::vector<Entry> Callbacks() const;
    /// {"calls": [...], "callbacks": [...]}
    nlohmann::json ToJson() const;
    void Clear();

private:
    static void Append(std::vector<Entry>& list, Entry entry);
    static nlohmann::json ListJson(const std::vector<Entry>& list);

    mutable std::mutex mutex;
    std::vector<Entry> calls;
    std::vector<Entry> callbacks;
};

}  // namespace Platform
