/*
 * Turns pointer positions into a slider value: press and drag both go through MoveTo, which passes
 * a fraction of the width to SetValue, which clamps it, updates fill and handle, then notifies.
 */
#include "engine/ui/Slider.h"

#include "engine/math/Mathf.h"
#include "engine/ui/ControlFields.h"
#include "engine/ui/Image.h"
#include "engine/ui/UIRect.h"

namespace Engine {

void Slider::SetValueWithoutNotify(float v) {
    value = Mathf::Clamp01(v);
    UpdateVisuals();
}

void Slider::SetValue(float v) {
    const float before = value;
    SetValueWithoutNotify(v);
    // Compared after clamping, so dragging further past an end already reached notifies nobody.
    if (value != before) onValueChanged.Invoke(value);
}

void Slider::UpdateVisuals() {
    if (fillImage) fillImage->fillAmount = value;
    if (handleRect) handleRect->anchor.x = value;
}

void Slider::MoveTo(Vector2 screen) {
    const UIRect* r = GetComponent<UIRect>();
    if (!r) return;
    const Rect box = r->ScreenRect();
    // With box.x 100 and width 200, screen.x 150 gives 0.25.
    if (box.width > 0.0f) SetValue((screen.x - box.x) / box.width);
}

void Slider::OnPointerDown(Vector2 screen) {
    Selectable::OnPointerDown(screen);
    MoveTo(screen);
}

void Slider::OnDrag(Vector2 screen) { MoveTo(screen); }

void Slider::RegisterType() {
    auto slider = TypeRegistry::Register<Slider>("Slider");
    ControlFields(slider)
        .Field("value", &Slider::value)
        .Field("fillImage", &Slider::fillImage)
        .Field("handleRect", &Slider::handleRect)
        .Field("onValueChanged", &Slider::onValueChanged);
}

}  // namespace Engine
