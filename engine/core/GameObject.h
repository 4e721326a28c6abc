#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/AttachComponent.h"
#include "engine/core/Component.h"
#include "engine/core/DefaultFactory.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace Engine {

class Component;
class Template;
class TypeInfo;

/// A scene object: a name, a tag, a layer, an active flag, components and
/// one node. Objects are owned by the World; create them with Create or by
/// instantiating a template, and end them with Destroy (deferred to the end
/// of the frame, so it is safe during any iteration).
class GameObject final : public Object {
public:
    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    Transform* const transform;

    /// A new shown object in the current World (a root unless `parent`).
    static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);

    bool ActiveSelf() const { return activeSelf; }
    bool ActiveInHierarchy() const { return activeInHierarchy; }
    void SetActive(bool value);
    bool CompareTag(std::string_view t) const { return tag == t; }
    bool IsDestroyed() const { return destroyPending; }

    template <class T, class... Args>
    T* AddComponent(Args&&... args);
    /// Adds a component of a registered type (from data).
    Component* AddComponent(const TypeInfo& type);

    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& Components() const { return components; }

    /// Path of names from the root ("Canvas/Panel/btnNext").
    std::string Path() const;

    // Unity-style statics, acting on the current World.
    /// Finds a shown object by name or by path "a/b/c" from a root.
    static GameObject* Find(std::string_view nameOrPath);
    static void Destroy(GameObject* object, float delaySeconds = 0.0f);
    static void Destroy(Component* component);
    static void DontDestroyOnLoad(GameObject* object);
    /// Copy of a live object and its children (registered fields are copied;
    /// references inside the copied tree point into the copy).
    static GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);
    static GameObject* Instantiate(const GameObject* original, Vector3 position, float rotation,
                                   Transform* parent = nullptr);
    /// A copy of a template at its own position, or at the given one.
    /// Returns nullptr (with a developer log line) when the copy fails.
    static GameObject* Instantiate(const Template& source, Transform* parent = nullptr);
    static GameObject* Instantiate(const Template& source, Vector3 position, float rotation,
                                   Transform* parent = nullptr);

    ~GameObject() override;

private:
    friend class World;
    friend class Transform;
    friend class Component;
    friend class Template;
    friend Component* AttachComponent(GameObject& object, std::unique_ptr<Component> component, const TypeInfo* type);
    friend void* FindComponentOn(const GameObject* object, ComponentCast cast);
    friend void* FindComponentInChildrenOf(const GameObject* object, ComponentCast cast, bool includeInactive);

    explicit GameObject(std::string objectName);
    // The typed look-ups above, compiled once: live components passing `cast`.
    void* FindComponent(ComponentCast cast) const;
    void CollectComponents(ComponentCast cast, std::vector<void*>& out) const;
    void* FindComponentInChildren(ComponentCast cast, bool includeInactive) const;
    void CollectComponentsInChildren(ComponentCast cast, bool includeInactive, std::vector<void*>& out) const;
    void* FindComponentInParent(ComponentCast cast) const;
    Component* Attach(std::unique_ptr<Component> component, const TypeInfo* type);
    void OnParentChanged();
    void RefreshActive(bool parentActive);

    Transform node;
    std::vector<std::unique_ptr<Component>> components;
    bool activeSelf = true;
    bool activeInHierarchy = true;
    bool constructing = false;  // being built from data: no callbacks yet
    bool destroyPending = false;
    bool keepOnLoad = false;
};

template <class T, class... Args>
T* GameObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component type");
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    Attach(std::move(component), EnsureTypeInfo(typeid(T), &DefaultFactory<T>));
    return raw;
}

template <class T>
T* GameObject::GetComponent() const {
    return static_cast<T*>(FindComponent(&CastComponent<T>));
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<void*> found;
    CollectComponents(&CastComponent<T>, found);
    std::vector<T*> out;
    for (void* c : found) out.push_back(static_cast<T*>(c));
    return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    return static_cast<T*>(FindComponentInChildren(&CastComponent<T>, includeInactive));
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<void*> found;
    CollectComponentsInChildren(&CastComponent<T>, includeInactive, found);
    std::vector<T*> out;
    for (void* c : found) out.push_back(static_cast<T*>(c));
    return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    return static_cast<T*>(FindComponentInParent(&CastComponent<T>));
}

}  // namespace Engine
