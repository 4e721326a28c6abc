#pragma once
#include "levels/core/GameMode.h"
#include "levels/core/LevelHost.h"

class LevelManager;

/// Everything that differs between the modes, as one row per mode: the
/// level's set-up, its win rule, the paid hint, and the tool and panel the
/// game shows. Each mode defines its row in its own folder and registers it
/// with its types; a mode without a row (Cut, CutDual) has no behaviour.
struct ModeRules {
    GameMode mode = GameMode::Draw;
    /// Before the level reports itself to the game; null: nothing to prepare.
    void (*setup)(LevelManager& level) = nullptr;
    /// Whether a report from the mode's tool wins the level. `dis` matters only
    /// for Draw (the distance between the stroke's ends). Null: never won.
    bool (*isWon)(LevelManager& level, float dis) = nullptr;
    /// The hint bought with a rewarded video; null: none.
    void (*hint)(LevelManager& level, LevelHost& host) = nullptr;
    /// The tool shown while the level is played.
    ModeTool tool = ModeTool::None;
    /// Index of the mode's panel among the game's panels; -1: none.
    int panel = -1;
    /// After the tool is shown for a new level, before the level's pieces
    /// register (the erase tool empties its registry); null: nothing.
    void (*toolShown)() = nullptr;
};
