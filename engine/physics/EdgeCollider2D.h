#pragma once
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/physics/Collider2D.h"

namespace Engine {

/// An open polyline through `points` (local units, shifted by `offset`), with
/// a 0.01-unit skin. The points may be replaced at any time (SetPoints or the
/// field); the next sync picks them up, and appending to the end only adds
/// the new segments. Segments shorter than 0.01 units are skipped (a point
/// closer than that to the last kept one is merged into it), so a polyline of
/// one point, or of equal points (a tap), has no shape: it overlaps nothing
/// and reports nothing until it grows a real segment.
class EdgeCollider2D final : public Collider2D {
public:
    static void RegisterType();

    std::vector<Vector2> points;

    void SetPoints(const std::vector<Vector2>& newPoints) { points = newPoints; }
    const std::vector<Vector2>& GetPoints() const { return points; }
    int PointCount() const { return static_cast<int>(points.size()); }

    void GetShape(ColliderShape& out) const override;
};

}  // namespace Engine
