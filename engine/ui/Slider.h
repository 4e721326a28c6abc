#pragma once
#include "engine/ui/Selectable.h"
#include "engine/ui/ValueEvent.h"

namespace Engine {

class Image;
class UIRect;

/// A horizontal slider, value 0..1 from the left edge of its rectangle to
/// the right. Pressing or dragging moves the value to the pointer. The
/// optional fill image shows the value as its fillAmount; the optional
/// handle is anchored at the value along the slider.
class Slider : public Selectable {
public:
    static void RegisterType();

    float value = 0.0f;
    Image* fillImage = nullptr;
    UIRect* handleRect = nullptr;
    ValueEvent<float> onValueChanged;

    void Start() override { UpdateVisuals(); }
    /// Clamps to 0..1; runs onValueChanged when the value changes.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);

    void OnPointerDown(Vector2 screen) override;
    void OnDrag(Vector2 screen) override;

private:
    void UpdateVisuals();
    void MoveTo(Vector2 screen);
};

}  // namespace Engine
