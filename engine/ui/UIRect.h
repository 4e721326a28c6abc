#pragma once
#include "engine/core/Component.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"

namespace Engine {

/// Layout of a UI object in canvas pixels (origin bottom-left, y up):
/// `anchor` (0..1) picks a point of the parent's rectangle (the nearest
/// ancestor with a UIRect, else the canvas); the object's `pivot` (0..1 of
/// its own size) sits `anchoredPosition` away from it. The node's scale
/// scales the rectangle about the pivot.
class UIRect : public Component {
public:
    static void RegisterType();

    Vector2 anchor{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition;
    Vector2 size{100.0f, 100.0f};

    /// Rectangle in canvas pixels (y up).
    Rect CanvasRect() const;
    /// Rectangle in frame pixels (origin top-left, y down, as pointer positions).
    Rect ScreenRect() const;
    bool ContainsScreenPoint(Vector2 screen) const { return ScreenRect().Contains(screen); }
};

}  // namespace Engine
