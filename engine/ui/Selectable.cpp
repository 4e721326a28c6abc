/*
 * Tints a control's target graphic by its state: pointer down and up set the pressed flag and call
 * RefreshTint, where the disabled colour outranks the pressed one and white serves otherwise.
 */
#include "engine/ui/Selectable.h"

#include "engine/ui/Graphic.h"

namespace Engine {

void Selectable::Awake() {
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::RefreshTint() {
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();  // a graphic added after the control
    if (!targetGraphic) return;
    if (!interactable) targetGraphic->SetTint(disabledColor);
    else targetGraphic->SetTint(pressed ? pressedColor : Color::White());
}

void Selectable::OnPointerDown(Vector2) {
    pressed = true;
    RefreshTint();
}

void Selectable::OnPointerUp(Vector2) {
    pressed = false;
    RefreshTint();
}

}  // namespace Engine
