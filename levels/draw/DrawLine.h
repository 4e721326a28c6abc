#pragma once
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Vector2.h"

namespace Engine {
class EdgeCollider2D;
class GameObject;
class LineRenderer;
class Transform;
}  // namespace Engine

/// The draw tool: turns the finger's path into one stroke, a line renderer
/// with an edge collider kept equal to `fingerPositions`, and asks the level
/// for the win when the finger is released.
class DrawLine : public Engine::Component {
public:
    static void RegisterType();

    /// Name of every stroke; the points recognise strokes by it.
    static constexpr std::string_view LINE_NAME = "MyLineDraw";
    /// Name of the fading copy of a rejected stroke (never a stroke for the points).
    static constexpr std::string_view MISSED_LINE_NAME = "MissedLine";
    /// A finger movement must exceed this (world units) to add a point.
    static constexpr float MIN_STEP = 0.1f;
    /// Depth of the finger in front of the camera: lands on the scene's plane.

    Engine::GameObject* linePrefab = nullptr;
    Engine::GameObject* currentLine = nullptr;
    Engine::LineRenderer* lineRenderer = nullptr;
    std::vector<Engine::Vector2> fingerPositions;
    Engine::EdgeCollider2D* edgeCollider = nullptr;
    Engine::Transform* Pen = nullptr;
    bool isCreated = false;

    void Update() override;
    /// A stroke cut short by the tool being hidden is dropped without a check.
    void OnDisable() override;
    void CreateLine();
    void UpdateLine(Engine::Vector2 newFingerPos);

private:
    static Engine::Vector2 FingerWorld();
    void FinishLine();
    static Engine::GameObject* CopyForFade(const Engine::LineRenderer& stroke);
};
