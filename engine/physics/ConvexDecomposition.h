#pragma once
#include <vector>

#include "engine/math/Vector2.h"

namespace Engine {

/// Splits a simple polygon into convex pieces a physics backend accepts:
/// counter-clockwise, at most `maxVertices` points, no two points closer than
/// `minEdge`, no three in a line, each of area at least `minArea`. Convex
/// outlines that fit stay whole; others are ear-clipped into triangles.
/// Degenerate input (non-finite points, no area) gives fewer pieces or none.
class ConvexDecomposition {
public:
    static std::vector<std::vector<Vector2>> Decompose(const std::vector<Vector2>& outline, int maxVertices,
                                                       float minEdge, float minArea);
};

}  // namespace Engine
