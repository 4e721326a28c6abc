#pragma once
#include <cstdint>
#include <vector>

#include "engine/math/Vector2.h"

namespace Engine {

class Collider2D;

/// Physics queries on the current World's PhysicsModule. Queries sync the
/// colliders with their nodes first, so a node moved earlier in the frame is
/// seen where it is now. Triggers are found like solid colliders. A polyline
/// (EdgeCollider2D) is hit within its 0.01-unit skin of the line. With no
/// PhysicsModule in the World every query finds nothing.
class Physics2D {
public:
    /// Every layer (layer n is bit 1 << n of a mask).
    static constexpr std::uint32_t ALL_LAYERS = 0xFFFFFFFFu;

    /// The collider at a world point, or null. When several contain the
    /// point, the front one wins: the lowest world z of its node (nearest to a
    /// camera looking along +z); on equal z the one whose object was created
    /// last; on the same object the collider added last.
    static Collider2D* OverlapPoint(Vector2 worldPoint, std::uint32_t layerMask = ALL_LAYERS);
    /// Every collider at the point, in the order above (front first).
    static std::vector<Collider2D*> OverlapPointAll(Vector2 worldPoint, std::uint32_t layerMask = ALL_LAYERS);
    /// Brings every collider up to date with its node now.
    static void SyncTransforms();
};

}  // namespace Engine
