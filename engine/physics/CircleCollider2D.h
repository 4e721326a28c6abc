#pragma once
#include "engine/physics/Collider2D.h"

namespace Engine {

/// A circle of `radius` local units centred at `offset`. Under a non-uniform
/// scale the circle stays round and takes the larger of the x and y scales.
/// A radius of zero or less detects nothing.
class CircleCollider2D final : public Collider2D {
public:
    static void RegisterType();

    float radius = 0.5f;

    void GetShape(ColliderShape& out) const override;
};

}  // namespace Engine
