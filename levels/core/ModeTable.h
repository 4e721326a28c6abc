#pragma once
#include "levels/core/GameMode.h"
#include "levels/core/ModeRules.h"

/// The rows, by mode.
class ModeTable {
public:
    /// Adds or replaces the row of `rules.mode`.
    static void Register(const ModeRules& rules);
    /// Null when the mode has no row.
    static const ModeRules* Find(GameMode mode);
};
