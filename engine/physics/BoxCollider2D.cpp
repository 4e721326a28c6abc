/*
 * Describes a box collider as a four-point polygon in local units and registers its size for data
 * loading by field name.
 */
#include "engine/physics/BoxCollider2D.h"

#include <cmath>

#include "engine/data/TypeRegistry.h"

namespace Engine {

void BoxCollider2D::GetShape(ColliderShape& out) const {
    out.kind = ColliderShape::Kind::Polygon;
    out.center = {};
    out.radius = 0.0f;
    // Taking absolute sizes keeps the corners counter-clockwise: size (-2, 4) gives half extents 1
    // and 2.
    const float hx = std::fabs(size.x) * 0.5f, hy = std::fabs(size.y) * 0.5f;
    out.points.assign(
        {offset + Vector2{-hx, -hy}, offset + Vector2{hx, -hy}, offset + Vector2{hx, hy}, offset + Vector2{-hx, hy}});
}

void BoxCollider2D::RegisterType() {
    TypeRegistry::Register<BoxCollider2D>("BoxCollider2D").Base<Collider2D>().Field("size", &BoxCollider2D::size);
}

}  // namespace Engine
