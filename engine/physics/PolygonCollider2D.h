#pragma once
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/physics/Collider2D.h"

namespace Engine {

/// A simple polygon (convex or not, either winding) through `points`, local
/// units, shifted by `offset`. It is split into convex pieces for the
/// backend; points closer than 0.01 units are merged, and an outline with no
/// area (fewer than three distinct points, all on a line) detects nothing.
class PolygonCollider2D final : public Collider2D {
public:
    static void RegisterType();

    std::vector<Vector2> points;

    void GetShape(ColliderShape& out) const override;
};

}  // namespace Engine
