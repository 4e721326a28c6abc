/*
 * Registers Canvas so that scene data can set its reference resolution and sorting order.
 */
#include "engine/ui/Canvas.h"

#include "engine/data/TypeRegistry.h"

namespace Engine {

void Canvas::RegisterType() {
    TypeRegistry::Register<Canvas>("Canvas")
        .Field("referenceResolution", &Canvas::referenceResolution)
        .Field("sortingOrder", &Canvas::sortingOrder);
}

}  // namespace Engine
