#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/render/SortingLayer.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteMaskInteraction.h"

namespace Engine {

/// Draws a sprite at its object's position, rotation and scale. Renderers
/// draw by sorting layer, then sorting order, then creation (earlier first).
/// Hidden while the component is disabled or the object is hidden.
class SpriteRenderer : public Component {
public:
    static void RegisterType();

    std::shared_ptr<Sprite> sprite;
    /// Multiplies the picture; alpha fades it.
    Color color = Color::White();
    bool flipX = false;
    bool flipY = false;
    SortingLayer sortingLayer;
    int sortingOrder = 0;
    SpriteMaskInteraction maskInteraction = SpriteMaskInteraction::None;
};

}  // namespace Engine
