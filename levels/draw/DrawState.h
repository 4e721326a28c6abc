#pragma once
#include <vector>

#include "levels/core/ModeState.h"

namespace Engine {
class Transform;
}
class LevelManager;
class Point;

/// What a draw level keeps: the markers (children of `hint`) give the point
/// positions; the points are made under `hintInstan`. A winning stroke's ends
/// lie at most `distance` apart, whatever the template holds.
class DrawState : public ModeState {
public:
    static constexpr float DRAW_DISTANCE = 6.0f;

    Engine::Transform* hint = nullptr;
    Engine::Transform* hintInstan = nullptr;
    std::vector<Point*> listPoint;
    float distance = DRAW_DISTANCE;

    static DrawState& Of(LevelManager& level);
    static const DrawState& Of(const LevelManager& level);
    /// The template fields, on LevelManager.
    static void RegisterFields();
};
