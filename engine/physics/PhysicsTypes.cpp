#include "engine/physics/PhysicsTypes.h"

#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/EdgeCollider2D.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/physics/Rigidbody2D.h"

namespace Engine {

void RegisterPhysicsTypes() {
    // The base first: the shapes find its fields through it.
    Collider2D::RegisterType();
    CircleCollider2D::RegisterType();
    BoxCollider2D::RegisterType();
    PolygonCollider2D::RegisterType();
    EdgeCollider2D::RegisterType();
    Rigidbody2D::RegisterType();
}

}  // namespace Engine
