#pragma once

namespace Engine {

/// Registers the 2D physics components for scene data: Collider2D (isTrigger,
/// offset), CircleCollider2D (radius), BoxCollider2D (size),
/// PolygonCollider2D (points), EdgeCollider2D (points) and Rigidbody2D
/// (bodyType: "Dynamic", "Kinematic" or "Static"). Safe to call more than once.
void RegisterPhysicsTypes();

}  // namespace Engine
