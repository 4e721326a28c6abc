/*
 * Hands a polygon's outline to the physics and registers its points for scene data.
 */
#include "engine/physics/PolygonCollider2D.h"

#include "engine/data/TypeRegistry.h"

namespace Engine {

void PolygonCollider2D::GetShape(ColliderShape& out) const {
    out.kind = ColliderShape::Kind::Polygon;
    out.center = {};
    out.radius = 0.0f;
    out.points.resize(points.size());
    // The offset is baked into each point: (1, 2) with offset (3, 0) becomes (4, 2).
    for (std::size_t i = 0; i < points.size(); ++i) out.points[i] = points[i] + offset;
}

void PolygonCollider2D::RegisterType() {
    TypeRegistry::Register<PolygonCollider2D>("PolygonCollider2D")
        .Base<Collider2D>()
        .Field("points", &PolygonCollider2D::points);
}

}  // namespace Engine
