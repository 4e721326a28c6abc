#include "engine/physics/Rigidbody2D.h"

#include "engine/data/TypeRegistry.h"

// Rigidbody2D has no behaviour of its own: the physics module drives every
// body from its node. Only its description for scene data lives here.

namespace Engine {

void Rigidbody2D::RegisterType() {
    TypeRegistry::Register<Rigidbody2D>("Rigidbody2D").Field("bodyType", &Rigidbody2D::bodyType);
}

}  // namespace Engine
