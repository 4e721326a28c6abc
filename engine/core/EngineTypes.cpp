/*
 * Registers Camera and its three data fields, the same table that Camera::RegisterType holds, for
 * look-up by name.
 */
#include "engine/core/EngineTypes.h"

#include "engine/camera/Camera.h"
#include "engine/data/TypeRegistry.h"

namespace Engine {

void RegisterEngineTypes() {
    TypeRegistry::Register<Camera>("Camera")
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("depth", &Camera::depth);
}

}  // namespace Engine
