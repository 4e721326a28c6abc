#include "engine/physics/PhysicsTypes.h"

#include "engine/data/TypeRegistry.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/EdgeCollider2D.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/physics/Rigidbody2D.h"

namespace Engine {

void RegisterPhysicsTypes() {
    // The base first: the shapes find its fields through it.
    TypeRegistry::Register<Collider2D>("Collider2D")
        .Field("isTrigger", &Collider2D::isTrigger)
        .Field("offset", &Collider2D::offset);
    TypeRegistry::Register<CircleCollider2D>("CircleCollider2D")
        .Base<Collider2D>()
        .Field("radius", &CircleCollider2D::radius);
    TypeRegistry::Register<BoxCollider2D>("BoxCollider2D").Base<Collider2D>().Field("size", &BoxCollider2D::size);
    TypeRegistry::Register<PolygonCollider2D>("PolygonCollider2D")
        .Base<Collider2D>()
        .Field("points", &PolygonCollider2D::points);
    TypeRegistry::Register<EdgeCollider2D>("EdgeCollider2D")
        .Base<Collider2D>()
        .Field("points", &EdgeCollider2D::points);
    TypeRegistry::Register<Rigidbody2D>("Rigidbody2D").Field("bodyType", &Rigidbody2D::bodyType);
}

}  // namespace Engine
