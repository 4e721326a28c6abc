/*
 * Measures a collider's world bounds and ties it to the current World's physics module: enabling
 * registers it, disabling or destroying unregisters it, and point tests are passed on to the
 * module. Bounds needs no module, since it reads the transform and asks the derived class for its
 * shape.
 */
#include "engine/physics/Collider2D.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/ObjectInfo.h"
#include "engine/core/Transform.h"
#include "engine/data/TypeRegistry.h"
#include "engine/math/Mathf.h"
#include "engine/physics/PhysicsModule.h"

namespace Engine {

Rect Collider2D::Bounds() const {
    if (!transform) return {};
    // The same mapping the physics module gives its bodies: scale, turn, move.
    const Vector3 position = transform->Position();
    const Vector3 scale = transform->LossyScale();
    const float angle = transform->Rotation() * Mathf::DEG2RAD;
    const float c = std::cos(angle), s = std::sin(angle);
    // With scale (2, 1), a turn of 90 degrees and position (5, 0), the local point (1, 0) scales
    // to (2, 0), turns to (0, 2) and lands at (5, 2).
    auto toWorld = [&](Vector2 p) {
        const float x = p.x * scale.x, y = p.y * scale.y;
        return Vector2{position.x + x * c - y * s, position.y + x * s + y * c};
    };
    ColliderShape shape;
    GetShape(shape);
    if (shape.kind == ColliderShape::Kind::Circle) {
        const Vector2 centre = toWorld(shape.center);
        // A negative radius counts as zero and a mirrored scale by its size: radius 0.5 under
        // scale (-3, 2) gives 1.5.
        const float r = std::max(shape.radius, 0.0f) * std::max(std::fabs(scale.x), std::fabs(scale.y));
        return {centre.x - r, centre.y - r, 2.0f * r, 2.0f * r};
    }
    if (shape.kind == ColliderShape::Kind::None || shape.points.empty()) return {position.x, position.y, 0.0f, 0.0f};
    float minX = std::numeric_limits<float>::max(), minY = minX;
    // lowest() is the most negative float. min() is the smallest positive one and would be wrong
    // for a shape lying wholly at negative coordinates.
    float maxX = std::numeric_limits<float>::lowest(), maxY = maxX;
    for (Vector2 local : shape.points) {
        const Vector2 p = toWorld(local);
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

bool Collider2D::OverlapPoint(Vector2 worldPoint) const {
    PhysicsModule* module = PhysicsModule::Current();
    return module && module->ColliderContains(*this, worldPoint);
}

const std::string& Collider2D::Tag() const { return TagOf(gameObject); }

int Collider2D::Layer() const { return LayerOf(gameObject); }

bool Collider2D::CompareTag(std::string_view tag) const { return HasTag(gameObject, tag); }

void Collider2D::OnEnable() {
    // Without a module this does nothing; a module added later finds active colliders by its own
    // scan.
    if (PhysicsModule* module = PhysicsModule::Current()) module->Register(*this);
}

void Collider2D::OnDisable() {
    if (PhysicsModule* module = PhysicsModule::Current()) module->Unregister(*this);
}

void Collider2D::OnDestroy() {
    // Repeating the call after OnDisable is harmless, because the module ignores a collider that
    // has already left.
    if (PhysicsModule* module = PhysicsModule::Current()) module->Unregister(*this);
}

void Collider2D::RegisterType() {
    TypeRegistry::Register<Collider2D>("Collider2D")
        .Field("isTrigger", &Collider2D::isTrigger)
        .Field("offset", &Collider2D::offset);
}

}  // namespace Engine
