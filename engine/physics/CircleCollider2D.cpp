/*
 * Describes a circle collider by centre and radius, and registers its radius field.
 */
#include "engine/physics/CircleCollider2D.h"

#include "engine/data/TypeRegistry.h"

namespace Engine {

void CircleCollider2D::GetShape(ColliderShape& out) const {
    out.kind = ColliderShape::Kind::Circle;
    out.center = offset;
    out.radius = radius;
    // The caller may reuse `out`; leftover points would make equal circles compare as different.
    out.points.clear();
}

void CircleCollider2D::RegisterType() {
    TypeRegistry::Register<CircleCollider2D>("CircleCollider2D")
        .Base<Collider2D>()
        .Field("radius", &CircleCollider2D::radius);
}

}  // namespace Engine
