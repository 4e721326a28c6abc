#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/render/SortingLayer.h"

namespace Engine {

/// A stroke through points (world units, or local to the object when
/// useWorldSpace is false). Width and colour run from start to end along the
/// points; numCapVertices > 0 rounds the ends and the joints.
class LineRenderer : public Component {
public:
    static void RegisterType();

    std::vector<Vector3> positions;
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    Color startColor = Color::White();
    Color endColor = Color::White();
    int numCapVertices = 0;
    bool useWorldSpace = true;
    SortingLayer sortingLayer;
    int sortingOrder = 0;

    int PositionCount() const { return static_cast<int>(positions.size()); }
    /// Grows with copies of the last point (or the origin), or cuts.
    void SetPositionCount(int count);
    /// Out-of-range indices are ignored (read as the origin).
    void SetPosition(int index, Vector3 position);
    Vector3 GetPosition(int index) const;
    void SetPositions(std::vector<Vector3> points) { positions = std::move(points); }
    void SetWidth(float width) { startWidth = endWidth = width; }
    void SetColor(Color c) { startColor = endColor = c; }
    /// The point in world units.
    Vector3 WorldPoint(int index) const;
};

}  // namespace Engine
