#include "engine/physics/CircleCollider2D.h"

namespace Engine {

void CircleCollider2D::GetShape(ColliderShape& out) const {
    out.kind = ColliderShape::Kind::Circle;
    out.center = offset;
    out.radius = radius;
    out.points.clear();
}

}  // namespace Engine
