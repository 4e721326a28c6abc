#pragma once
#include "engine/core/Component.h"
#include "engine/math/Vector2.h"

namespace Engine {

/// The root of a screen-space user interface drawn over the world. Its
/// rectangle is the whole logical frame (the reference resolution); UI
/// objects below it place themselves with UIRect. Canvases draw by
/// sortingOrder, their objects in hierarchy order (later on top).
class Canvas : public Component {
public:
    static void RegisterType();

    Vector2 referenceResolution{720.0f, 1280.0f};
    int sortingOrder = 0;
};

}  // namespace Engine
