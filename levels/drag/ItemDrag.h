#pragma once
#include "engine/core/Component.h"

/// The draggable item of a drag level. Wherever the finger holds the screen
/// the item jumps there, half a unit above it; once it comes within
/// REACH of the level's target it hides itself and wins the level.
class ItemDrag : public Engine::Component {
public:
    static void RegisterType();

    static constexpr float FINGER_OFFSET_Y = 0.5f;
    /// Strictly closer than this (x and y only) reaches the target.
    static constexpr float REACH = 1.5f;
    /// Depth of the finger in front of the camera: lands on the scene's plane.

    void Update() override;
};
