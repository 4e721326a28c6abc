/*
 * Keeps an optional row per mode in a fixed array indexed by the mode's numeric value; Register
 * overwrites a slot and Find returns a pointer into it.
 */
#include "levels/core/ModeTable.h"

#include <array>
#include <cstddef>
#include <optional>

namespace {
constexpr std::size_t MODE_SLOTS = 16;
std::array<std::optional<ModeRules>, MODE_SLOTS> rows;

std::size_t SlotOf(GameMode mode) { return static_cast<std::size_t>(mode); }
}  // namespace

void ModeTable::Register(const ModeRules& rules) {
    // A mode valued 16 or above is dropped silently, and so is a negative one, which the cast
    // turns into a huge index.
    if (SlotOf(rules.mode) < MODE_SLOTS) rows[SlotOf(rules.mode)] = rules;
}

const ModeRules* ModeTable::Find(GameMode mode) {
    const std::size_t slot = SlotOf(mode);
    return slot < MODE_SLOTS && rows[slot] ? &*rows[slot] : nullptr;
}
