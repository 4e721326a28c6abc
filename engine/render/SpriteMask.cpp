/*
 * Exposes a mask's sprite and alpha cutoff to the type registry under fixed text names.
 */
#include "engine/render/SpriteMask.h"

#include "engine/data/TypeRegistry.h"

namespace Engine {

void SpriteMask::RegisterType() {
    TypeRegistry::Register<SpriteMask>("SpriteMask")
        .Field("sprite", &SpriteMask::sprite)
        .Field("alphaCutoff", &SpriteMask::alphaCutoff);
}

}  // namespace Engine
