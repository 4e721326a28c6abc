#pragma once
#include "engine/data/TypeRegistry.h"
#include "engine/ui/Selectable.h"

namespace Engine {

/// Adds the fields every control shares to a control type's description.
template <class T>
TypeBuilder<T>& ControlFields(TypeBuilder<T>& b) {
    return b.Field("interactable", &Selectable::interactable)
        .Field("pressedColor", &Selectable::pressedColor)
        .Field("disabledColor", &Selectable::disabledColor);
}

}  // namespace Engine
