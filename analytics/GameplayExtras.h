#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace Analytics {

/// What a gameplay record carries beyond its level and result, for the
/// backend's funnel. Readers that know only "level" and "result" ignore these
/// members; a record without "chapter" belongs to the main line.
struct GameplayExtras {
    /// The chapter's folder name; left out when empty.
    std::string chapter;
    /// Rewarded hints given during the attempt this record closes; left out when 0.
    int hints = 0;
    /// The level was skipped (paid for) instead of won; left out when false.
    bool skipped = false;

    /// Appends the members that are set to `data`, in the order chapter, skipped, hints.
    void AddTo(nlohmann::ordered_json& data) const;
};

}  // namespace Analytics
