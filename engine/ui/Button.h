#pragma once
#include "engine/ui/ActionEvent.h"
#include "engine/ui/Selectable.h"

namespace Engine {

/// A control that runs onClick when pressed and released over it.
class Button : public Selectable {
public:
    static void RegisterType();

    ActionEvent onClick;

    void OnClick(Vector2) override { onClick.Invoke(); }
    /// Runs onClick as a click would (for code and automation).
    void Click() { onClick.Invoke(); }
};

}  // namespace Engine
