#pragma once
#include <string_view>
#include <vector>

#include "engine/math/Vector3.h"

namespace Engine {

class GameObject;

/// The node of a scene object: local position (3D), local scale, rotation
/// about the view axis (degrees, counter-clockwise), parent and ordered
/// children. World values are composed through the parents on demand.
class Transform {
public:
    explicit Transform(GameObject* owner) : gameObject(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject* const gameObject;

    Vector3 LocalPosition() const { return localPosition; }
    void SetLocalPosition(Vector3 p) { localPosition = p; }
    Vector3 LocalScale() const { return localScale; }
    void SetLocalScale(Vector3 s) { localScale = s; }
    float LocalRotation() const { return localRotation; }
    void SetLocalRotation(float degrees) { localRotation = degrees; }

    Vector3 Position() const;
    void SetPosition(Vector3 world);
    float Rotation() const;
    void SetRotation(float worldDegrees);
    /// Product of the scales up the hierarchy.
    Vector3 LossyScale() const;

    /// Local point to world, and back.
    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;

    Transform* Parent() const { return parent; }
    /// Re-parents; with worldPositionStays the world position, rotation and
    /// (as far as possible) scale are kept. nullptr makes it a root.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    Transform* Root();

    int ChildCount() const { return static_cast<int>(children.size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& Children() const { return children; }
    /// Child by name, or a path of names "a/b/c" below this node.
    Transform* Find(std::string_view path) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    bool IsChildOf(const Transform* other) const;

private:
    friend class GameObject;
    friend class World;
    friend class Template;
    void DetachFromParent();

    Vector3 localPosition;
    Vector3 localScale = Vector3::One();
    float localRotation = 0.0f;
    Transform* parent = nullptr;
    std::vector<Transform*> children;
};

}  // namespace Engine
