#pragma once
#include "engine/math/Vector2.h"
#include "engine/physics/Collider2D.h"

namespace Engine {

/// A rectangle of `size` (width, height) local units centred at `offset`; it
/// turns and scales with its node. A box without area detects nothing.
class BoxCollider2D final : public Collider2D {
public:
    static void RegisterType();

    Vector2 size{1.0f, 1.0f};

    void GetShape(ColliderShape& out) const override;
};

}  // namespace Engine
