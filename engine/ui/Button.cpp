/*
 * Registers Button with the shared control fields, its onClick calls and a Click method callable
 * by name.
 */
#include "engine/ui/Button.h"

#include "engine/ui/ControlFields.h"

namespace Engine {

void Button::RegisterType() {
    auto button = TypeRegistry::Register<Button>("Button");
    ControlFields(button).Field("onClick", &Button::onClick).Method("Click", &Button::Click);
}

}  // namespace Engine
