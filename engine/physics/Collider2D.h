#pragma once
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/physics/ColliderShape.h"

namespace Engine {

/// Base of the 2D colliders. A collider takes part in trigger detection and
/// point queries while it is enabled and its object is shown; it follows its
/// node (position, rotation about z, scale) as of the latest physics sync,
/// which runs at every physics step and before every query.
///
/// Trigger entry: when a collider begins to overlap another one and at least
/// one of the two is a trigger, OnTriggerEnter2D(other) is called once on every
/// component of each of the two objects (see PhysicsModule for the rules).
class Collider2D : public Component {
public:
    static void RegisterType();

    /// Reports overlaps instead of being solid. Solid colliders do not push
    /// each other: the physics here only detects.
    bool isTrigger = false;
    /// Shift of the shape in the node's local units (scaled with the node).
    Vector2 offset;

    /// World axis-aligned bounds of the shape as the node stands now (no
    /// skin). A collider with no shape gives an empty rectangle at its node.
    Rect Bounds() const;
    /// True when the world point lies in this collider (false while it is
    /// disabled or hidden, or when no physics module runs).
    bool OverlapPoint(Vector2 worldPoint) const;

    const std::string& Tag() const;
    int Layer() const;
    bool CompareTag(std::string_view tag) const;

    /// The outline in local units (offset applied, node transform not).
    virtual void GetShape(ColliderShape& out) const = 0;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
};

}  // namespace Engine
