#pragma once
#include "engine/core/WeakRef.h"
#include "engine/core/WorldModule.h"
#include "engine/math/Vector2.h"

namespace Engine {

class GameObject;
class InputField;
class Selectable;

/// Sends the pointer and keyboard to the UI controls at the World's input
/// step, and installs the UI hit test with the EventSystem, so game code
/// can tell that a touch is over the UI.
class UiModule : public WorldModule {
public:
    UiModule();
    void OnInput(World& world) override;

    /// The control that owns a hit object (itself or its nearest ancestor control).
    static Selectable* ControlOf(GameObject* hit);
    Selectable* Pressed() const { return pressed.Get(); }
    InputField* Focused() const { return focused.Get(); }

private:
    WeakRef<Selectable> pressed;
    WeakRef<InputField> focused;
};

}  // namespace Engine
