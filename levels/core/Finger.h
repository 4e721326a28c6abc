#pragma once
#include <optional>

#include "engine/math/Vector3.h"

/// Where the primary finger is in the world. Every tool converts it at the
/// same depth: with the main camera ten units in front of the scene, a depth
/// of 10 lands on the scene's plane, so brush, pen and glasses never drift.
class Finger {
public:
    static constexpr float DEPTH = 10.0f;
    /// The finger on the scene's plane; nullopt without a main camera.
    static std::optional<Engine::Vector3> WorldPosition();
    /// The held finger while a level is in play and the pointer is not over
    /// the UI: what the drag item and the glasses follow. nullopt otherwise.
    static std::optional<Engine::Vector3> FollowedPosition();
};
