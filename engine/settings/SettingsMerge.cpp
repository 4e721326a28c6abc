/*
 * Settles one key at a time: the level prefix is tested first, then the fixed list of keys the
 * disk keeps, and only after both may the run's value or deletion stand.
 */
#include "engine/settings/SettingsMerge.h"

#include <string>

namespace Engine {
namespace {

// The keys of the game and its SDK that hold level progress or the install's history.
constexpr std::string_view PROGRESS_PREFIX = "mLevel";
constexpr std::string_view DISK_KEEPS[] = {"first_open_time", "corvane_first_open", "first_run",
                                           "session_id",      "engage_day",         "day_from_install"};

}  // namespace

std::optional<SettingValue> SettingsMerge::Pick(std::string_view key, const SettingValue& disk,
                                                const SettingValue* memory) {
    if (key.starts_with(PROGRESS_PREFIX)) {
        if (!memory) return disk;
        const int* stored = std::get_if<int>(&disk);
        const int* run = std::get_if<int>(memory);
        // Disk 7 against a run's 5 keeps 7; on a tie, or when either side is not an int, the run's
        // value stands.
        if (stored && run) return *stored > *run ? disk : *memory;
        return *memory;
    }
    for (const std::string_view kept : DISK_KEEPS)
        if (key == kept) return disk;
    if (!memory) return std::nullopt;
    return *memory;
}

}  // namespace Engine
