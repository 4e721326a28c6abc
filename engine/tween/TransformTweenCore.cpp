/*
 * Animates one vector property of a node between a start value read when the tween is first
 * reached and a fixed end value. The base class decides when to call Startup and Apply; both check
 * the targets of the whole tree before Read or Write uses the raw node pointer. The weak reference
 * to the node's object is what tells whether that pointer may still be used.
 */
#include "engine/tween/TransformTweenCore.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace Engine {
namespace {
const char* PropertyName(TransformTweenCore::Property p) {
    switch (p) {
        case TransformTweenCore::Property::LocalScale: return "scale";
        case TransformTweenCore::Property::Position: return "move";
        case TransformTweenCore::Property::LocalPosition: return "localMove";
    }
    return "?";
}
}  // namespace

// `target` must not be null, because its object is read here. The start value is left for Startup.
TransformTweenCore::TransformTweenCore(Transform* target, Property prop, Vector3 end, double seconds)
    : node(target), object(target->gameObject), property(prop), to(end) {
    duration = seconds;
}

// An object whose destruction has only been requested counts as gone, so the tween stops before
// the object disappears.
bool TransformTweenCore::TargetsGone() const {
    if (TweenCore::TargetsGone()) return true;
    GameObject* go = object.Get();
    return !go || go->IsDestroyed();
}

bool TransformTweenCore::Involves(const GameObject* other) const {
    return object.Id() == other->GetInstanceID() || TweenCore::Involves(other);
}

nlohmann::json TransformTweenCore::Describe() const {
    GameObject* go = object.Get();
    return {{"kind", PropertyName(property)}, {"target", go ? go->name : std::string()},
            {"to", {to.x, to.y, to.z}},       {"elapsed", Position()},
            {"duration", duration},           {"loops", loops}};
}

Vector3 TransformTweenCore::Read() const {
    switch (property) {
        case Property::LocalScale: return node->LocalScale();
        case Property::Position: return node->Position();
        case Property::LocalPosition: return node->LocalPosition();
    }
    return {};
}

void TransformTweenCore::Write(Vector3 value) {
    switch (property) {
        case Property::LocalScale: node->SetLocalScale(value); break;
        case Property::Position: node->SetPosition(value); break;
        case Property::LocalPosition: node->SetLocalPosition(value); break;
    }
}

// Runs once, at the first GotoTotal, so later passes reuse the same start value. In a sequence, a
// second move of the same node therefore starts from where the first one left it.
void TransformTweenCore::Startup() {
    if (!CheckTargets()) return;
    from = Read();
}

void TransformTweenCore::Apply(double k) {
    if (!CheckTargets()) return;  // never touch the node of a destroyed object
    // Curves give exactly 0 and 1 at the ends: land on the values free of rounding.
    if (k == 1.0) Write(to);
    else if (k == 0.0) Write(from);
    else Write(Vector3::Lerp(from, to, static_cast<float>(k)));
}

}  // namespace Engine
