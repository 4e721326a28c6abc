#pragma once
#include <vector>

#include "engine/math/Vector2.h"

namespace Engine {

/// A collider's outline in its node's local units: offset applied, the
/// node's scale, rotation and position not yet. The physics module turns it
/// into backend shapes; Collider2D::Bounds measures it.
struct ColliderShape {
    enum class Kind { None, Circle, Polygon, Polyline };

    Kind kind = Kind::None;
    Vector2 center;               ///< Circle: centre.
    float radius = 0.0f;          ///< Circle: radius.
    std::vector<Vector2> points;  ///< Polygon outline (either winding) or polyline, in order.

    bool operator==(const ColliderShape&) const = default;
};

}  // namespace Engine
