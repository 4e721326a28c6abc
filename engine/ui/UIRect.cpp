/*
 * Computes a UI object's rectangle from its anchor, pivot, size and scale. CanvasRect recurses up
 * through the parent rectangles on each call and stores nothing; ScreenRect flips the result to y
 * down.
 */
#include "engine/ui/UIRect.h"

#include <cmath>

#include "engine/camera/Screen.h"
#include "engine/core/ObjectInfo.h"
#include "engine/data/TypeRegistry.h"
#include "engine/ui/Canvas.h"

namespace Engine {
namespace {
// The Canvas test comes first, so a canvas that has a UIRect itself still ends the search; nullptr
// means the full screen is the parent.
const UIRect* ParentRect(const UIRect& r) {
    for (const Transform* t = r.transform->Parent(); t; t = t->Parent()) {
        if (ComponentOf<Canvas>(t->gameObject)) return nullptr;
        if (const UIRect* p = ComponentOf<UIRect>(t->gameObject)) return p;
    }
    return nullptr;
}
Vector2 ScaleOf(const Transform* t) {
    if (!t) return {1.0f, 1.0f};
    const Vector3 s = t->LossyScale();
    return {std::fabs(s.x), std::fabs(s.y)};
}
}  // namespace

Rect UIRect::CanvasRect() const {
    Rect parent{0.0f, 0.0f, static_cast<float>(Screen::WIDTH), static_cast<float>(Screen::HEIGHT)};
    Vector2 parentScale{1.0f, 1.0f};
    if (const UIRect* p = ParentRect(*this)) {
        parent = p->CanvasRect();
        parentScale = ScaleOf(p->transform);
    }
    const Vector2 s = ScaleOf(transform);
    // Example in x: parent x 100, width 200, anchor 0.5 gives 200; offset 10 at parent scale 2
    // gives 220; width 100 with pivot 0.5 starts at 170.
    const Vector2 anchorPoint{parent.x + anchor.x * parent.width, parent.y + anchor.y * parent.height};
    const Vector2 pivotPoint{anchorPoint.x + anchoredPosition.x * parentScale.x,
                             anchorPoint.y + anchoredPosition.y * parentScale.y};
    const float w = size.x * s.x, h = size.y * s.y;
    return {pivotPoint.x - pivot.x * w, pivotPoint.y - pivot.y * h, w, h};
}

Rect UIRect::ScreenRect() const {
    const Rect c = CanvasRect();
    // The top edge, c.y + c.height, becomes the new y.
    return {c.x, static_cast<float>(Screen::HEIGHT) - (c.y + c.height), c.width, c.height};
}

void UIRect::RegisterType() {
    TypeRegistry::Register<UIRect>("UIRect")
        .Field("anchor", &UIRect::anchor)
        .Field("pivot", &UIRect::pivot)
        .Field("anchoredPosition", &UIRect::anchoredPosition)
        .Field("size", &UIRect::size);
}

}  // namespace Engine
