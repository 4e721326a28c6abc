#pragma once
#include "levels/core/ModeState.h"

namespace Engine {
class GameObject;
class Transform;
}  // namespace Engine
class LevelManager;

/// What a drag level keeps: the draggable item and its target, where the
/// success tick moves on success.
class DragState : public ModeState {
public:
    Engine::Transform* posSuccessDrag = nullptr;
    Engine::GameObject* itemDrag = nullptr;

    void PlaceSuccess(LevelManager& level, LevelHost& host) override;

    static DragState& Of(LevelManager& level);
    static const DragState& Of(const LevelManager& level);
    /// The template fields, on LevelManager.
    static void RegisterFields();
};
