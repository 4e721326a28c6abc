#pragma once
#include "engine/core/Component.h"
#include "engine/math/Color.h"

namespace Engine {

/// Something a canvas draws in its object's UIRect. raycastTarget makes it
/// take pointer input (it then blocks the world below it).
class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;

    /// The colour drawn: `color` times the tint of a control using it (pressed look).
    Color DrawnColor() const { return {color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a}; }
    void SetTint(Color t) { tint = t; }
    Color Tint() const { return tint; }

private:
    Color tint = Color::White();
};

}  // namespace Engine
