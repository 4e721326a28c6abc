/*
 * Composes world position, rotation and scale from local values by recursing through the parent
 * chain, and edits the links that form that chain. Nothing world-space is cached, so a change to a
 * parent shows in the next read below it. The setters convert a world value back into the parent's
 * space before storing it. Each link is held twice, as the child's parent pointer and as an entry
 * in the parent's child list, and both sides must change together.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/math/Mathf.h"

namespace Engine {
namespace {

Vector3 Rotate(Vector3 v, float degrees) {
    // Skips the trigonometry, so an unrotated node returns its input exactly.
    if (degrees == 0.0f) return v;
    const float r = degrees * Mathf::DEG2RAD;
    const float c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

}  // namespace

// Scales, rotates, then translates, and hands the result to the parent. With scale 2, rotation 90
// and position (5,0,0), local (1,0,0) becomes (2,0,0), (0,2,0), then (5,2,0).
Vector3 Transform::TransformPoint(Vector3 local) const {
    Vector3 p = Rotate(Vector3::Scale(local, localScale), localRotation) + localPosition;
    return parent ? parent->TransformPoint(p) : p;
}

// Undoes the outermost parent first, then this node's steps in reverse order. An axis with zero
// scale has no inverse and yields 0.
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    Vector3 p = parent ? parent->InverseTransformPoint(world) : world;
    p = Rotate(p - localPosition, -localRotation);
    auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
    return {safeDiv(p.x, localScale.x), safeDiv(p.y, localScale.y), safeDiv(p.z, localScale.z)};
}

Vector3 Transform::Position() const { return parent ? parent->TransformPoint(localPosition) : localPosition; }

void Transform::SetPosition(Vector3 world) { localPosition = parent ? parent->InverseTransformPoint(world) : world; }

// Angles add up without wrapping: 300 under 100 reads 400.
float Transform::Rotation() const { return parent ? parent->Rotation() + localRotation : localRotation; }

void Transform::SetRotation(float worldDegrees) {
    localRotation = parent ? worldDegrees - parent->Rotation() : worldDegrees;
}

Vector3 Transform::LossyScale() const { return parent ? Vector3::Scale(parent->LossyScale(), localScale) : localScale; }

void Transform::DetachFromParent() {
    if (!parent) return;
    auto& siblings = parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent = nullptr;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent) return;
    if (newParent == this || (newParent && newParent->IsChildOf(this))) return;  // would make a cycle
    // World values must be read before the links change, as they depend on the old parent.
    const Vector3 worldPos = Position();
    const float worldRot = Rotation();
    const Vector3 worldScale = LossyScale();
    DetachFromParent();
    parent = newParent;
    if (parent) parent->children.push_back(this);
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        const Vector3 ps = parent ? parent->LossyScale() : Vector3::One();
        // World scale 6 under a parent scale of 2 gives local 3; under a zero parent scale the
        // world value is stored unchanged.
        auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : a; };
        localScale = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)};
    }
    gameObject->OnParentChanged();
}

Transform* Transform::Root() {
    Transform* t = this;
    while (t->parent) t = t->parent;
    return t;
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= ChildCount()) return nullptr;
    return children[static_cast<size_t>(index)];
}

// Takes the first child matching each name and never backtracks: if only the second of two
// children named "a" has a "b", "a/b" gives nullptr. An empty path also gives nullptr.
Transform* Transform::Find(std::string_view path) const {
    const Transform* node = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : node->children) {
            if (c->gameObject->name == part) {
                next = c;
                break;
            }
        }
        if (!next) return nullptr;
        node = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return node == this ? nullptr : const_cast<Transform*>(node);
}

int Transform::GetSiblingIndex() const {
    if (!parent) return 0;
    auto it = std::find(parent->children.begin(), parent->children.end(), this);
    return static_cast<int>(it - parent->children.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent) return;
    auto& s = parent->children;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    // The index counts positions after removal: moving A to 2 in [A,B,C] gives [B,C,A].
    index = std::clamp(index, 0, static_cast<int>(s.size()));
    s.insert(s.begin() + index, this);
}

void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

// A node counts as its own child here; nullptr never matches.
bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent)
        if (t == other) return true;
    return false;
}

}  // namespace Engine
