/*
 * Routes each input step to the controls. A press picks the control under the pointer, which then
 * receives drags and the release wherever the pointer goes; a click needs the release over the
 * same control. Keyboard input goes to the focused input field.
 */
#include "engine/ui/UiModule.h"

#include "engine/core/ObjectInfo.h"
#include "engine/core/World.h"
#include "engine/input/EventSystem.h"
#include "engine/ui/CanvasOrder.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"

namespace Engine {

UiModule::UiModule() {
    // The hook asks whichever World is current, so it never outlives its data.
    EventSystem::SetHitTest([](Vector2 screen) -> GameObject* {
        World* w = World::CurrentOrNull();
        return w ? CanvasOrder::HitTest(*w, screen) : nullptr;
    });
}

Selectable* UiModule::ControlOf(GameObject* hit) {
    // Disabled controls are passed over for an enabled ancestor, but one that is merely not
    // interactable is returned and so absorbs the press.
    for (Transform* t = hit ? TransformOf(hit) : nullptr; t; t = t->Parent())
        if (auto* s = ComponentOf<Selectable>(t->gameObject); s && s->IsEnabled()) return s;
    return nullptr;
}

void UiModule::OnInput(World& world) {
    const InputState& in = world.Input();
    const Vector2 p = in.PointerPosition();
    if (in.PointerDown()) {
        Selectable* control = ControlOf(CanvasOrder::HitTest(world, p));
        if (InputField* f = focused.Get(); f && f != control) {
            focused = nullptr;
            f->DeactivateInputField();
        }
        for (Dropdown* d : CanvasOrder::OpenDropdowns(world))
            if (d != control) d->Hide();
        if (control && control->IsInteractable()) {
            pressed = control;
            control->OnPointerDown(p);
        } else {
            pressed = nullptr;
        }
    }
    if (Selectable* s = pressed.Get(); s && in.PointerHeld()) s->OnDrag(p);
    if (Selectable* s = pressed.Get(); s && in.PointerUp()) {
        // Cleared before the handlers run, so Pressed() is already null inside them.
        pressed = nullptr;
        const bool over = ControlOf(CanvasOrder::HitTest(world, p)) == s;
        s->OnPointerUp(p);
        // Interactability is tested again because it may have changed since the press; OnPointerUp
        // is sent regardless, so the pressed state ends.
        if (over && s->IsInteractable()) {
            s->OnClick(p);
            if (auto* f = dynamic_cast<InputField*>(s); f && f->IsFocused()) focused = f;
        }
    }
    // Runs after the pointer part, so a field focused by this step's click already gets this
    // step's text.
    if (InputField* f = focused.Get()) {
        f->Type(in.TypedText(), in.KeyDown("Backspace"),
                in.KeyDown("Return") || in.KeyDown("Keypad Enter") || in.KeyDown("Escape"));
        if (!f->IsFocused()) focused = nullptr;
    }
}

}  // namespace Engine
