#pragma once
#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"

namespace Engine {

class Graphic;

/// Base of the controls (button, slider, dropdown, input field). The UI
/// module sends it the pointer: down, drags while held, up, and a click when
/// the release is over the same control. While pressed its target graphic
/// (its own Image or Text unless set) is tinted with pressedColor.
class Selectable : public Component {
public:
    bool interactable = true;
    Graphic* targetGraphic = nullptr;
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    void Awake() override;
    bool IsInteractable() const { return interactable && IsActiveAndEnabled(); }
    bool IsPressed() const { return pressed; }
    /// Current tint for the target graphic (refreshed every input step).
    void RefreshTint();

    virtual void OnPointerDown(Vector2 screen);
    virtual void OnDrag(Vector2 /*screen*/) {}
    virtual void OnPointerUp(Vector2 screen);
    virtual void OnClick(Vector2 /*screen*/) {}

private:
    bool pressed = false;
};

}  // namespace Engine
