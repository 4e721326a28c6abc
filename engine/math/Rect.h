/*
 * A rectangle stored as corner and size, from which the far edges and centre are computed on
 * demand.
 */
#pragma once
#include "engine/math/Vector2.h"

namespace Engine {

/// Axis-aligned rectangle: x, y is the minimum corner.
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    constexpr float XMax() const { return x + width; }
    constexpr float YMax() const { return y + height; }
    constexpr Vector2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Edges count as inside, so a rectangle of zero size still contains its own corner.
    constexpr bool Contains(Vector2 p) const { return p.x >= x && p.x <= XMax() && p.y >= y && p.y <= YMax(); }
    constexpr bool operator==(const Rect&) const = default;
};

}  // namespace Engine
