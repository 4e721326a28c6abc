#pragma once
#include "engine/core/Component.h"
#include "levels/core/GameMode.h"
#include "levels/core/ModeRules.h"

/// A mode that exists only in tests, to show what a new mode takes: its own
/// folder, a value of GameMode, its row and its tool's component. A tap mode
/// level is won by tapping its target.
class TapMode {
public:
    /// A value the game's enum leaves free; templates name it by number.
    static constexpr GameMode MODE = static_cast<GameMode>(9);
    static ModeRules Rules();
    /// Registers the row and the target's type (as a mode's types file does).
    static void Register();
};

/// The thing to tap: reports to the level when a press lands within `radius`.
class TapTarget : public Engine::Component {
public:
    float radius = 1.0f;
    bool hit = false;
    void Update() override;
};
