/*
 * Describes an edge collider as an open polyline and registers its points field.
 */
#include "engine/physics/EdgeCollider2D.h"

#include "engine/data/TypeRegistry.h"

namespace Engine {

void EdgeCollider2D::GetShape(ColliderShape& out) const {
    out.kind = ColliderShape::Kind::Polyline;
    out.center = {};
    out.radius = 0.0f;
    out.points.resize(points.size());
    // Order is kept because the physics module recognises growth by finding the old points at the
    // start of the new ones.
    for (std::size_t i = 0; i < points.size(); ++i) out.points[i] = points[i] + offset;
}

void EdgeCollider2D::RegisterType() {
    TypeRegistry::Register<EdgeCollider2D>("EdgeCollider2D")
        .Base<Collider2D>()
        .Field("points", &EdgeCollider2D::points);
}

}  // namespace Engine
