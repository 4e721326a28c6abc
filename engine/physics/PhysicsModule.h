#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/WorldModule.h"
#include "engine/math/Vector2.h"

namespace Engine {

class Collider2D;

/// The 2D physics of one World: add it once (`world.AddModule(std::make_unique<PhysicsModule>())`).
/// Colliders join it when enabled and leave it when disabled or destroyed.
///
/// Each physics step (OnPhysics, skipped while the world is paused):
///  1. Sync: every collider takes its node's world position, rotation and
///     scale; a changed shape or scale re-creates its backend shapes (a
///     polyline that only grew gets just the new segments).
///  2. Detect: every pair of colliders on different objects, at least one a
///     trigger, is tested for overlap (broad phase, then exact test). Body
///     types do not matter: static, kinematic and dynamic pairs all count.
///  3. Report: a pair that overlaps now and did not at the previous step
///     calls OnTriggerEnter2D(other) on every component of both objects,
///     disabled components included, first on the object whose collider
///     joined the physics first; the events of one step go in that join
///     order (by the earlier collider of each pair, then the other). Pairs
///     are tracked per collider, so shapes re-created while an overlap
///     persists report nothing new; a disabled collider leaves all its
///     pairs, and re-enabling it reports them again.
///     One refinement for a polyline that only grew (a stroke being drawn): a
///     new segment that overlaps a collider the segment before it does not
///     overlap reports the pair again (the tip left and came back in), even
///     though older segments still overlap it. A stroke that stays inside
///     reports nothing new; a polyline replaced by other points (not just
///     extended) reports only pairs that did not overlap before.
/// Events are collected before any is dispatched. A pair is skipped when
/// either collider has been destroyed, disabled or hidden by an earlier
/// callback; a single call is skipped when its receiver or the other
/// collider has been destroyed. Moving nodes or changing shapes inside a
/// callback takes effect at the next sync.
class PhysicsModule final : public WorldModule {
public:
    PhysicsModule();
    ~PhysicsModule() override;
    PhysicsModule(const PhysicsModule&) = delete;
    PhysicsModule& operator=(const PhysicsModule&) = delete;

    /// The module of the current World, or null.
    static PhysicsModule* Current();

    void OnPhysics(World& world, float dt) override;
    void OnComponentDestroyed(Component& component) override;
    void OnSceneLoaded(World& world, const std::string& sceneName) override;

    /// Brings every collider up to date with its node and shape now.
    void SyncTransforms();
    /// Colliders containing the point, front first (see Physics2D::OverlapPointAll).
    std::vector<Collider2D*> OverlapPointAll(Vector2 worldPoint, std::uint32_t layerMask);
    /// True when `collider` takes part and contains the point.
    bool ColliderContains(const Collider2D& collider, Vector2 worldPoint);
    /// Backend shapes the collider has after the latest sync (0 when it has
    /// none or does not take part); a polyline has one per kept segment.
    int ShapeCount(const Collider2D& collider) const;

    /// Engine-internal: called by Collider2D when it is enabled or disabled.
    void Register(Collider2D& collider);
    void Unregister(const Collider2D& collider);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace Engine
