#pragma once
#include <memory>
#include <type_traits>
#include <typeinfo>

#include "engine/core/Component.h"
#include "engine/core/DefaultFactory.h"

namespace Engine {

class GameObject;
class TypeInfo;

/// The step of GameObject::AddComponent that needs the object itself; code
/// that sees GameObject only declared (widely included templates) uses it.
Component* AttachComponent(GameObject& object, std::unique_ptr<Component> component, const TypeInfo* type);

/// Same as object.AddComponent<T>(), without including GameObject.h.
template <class T>
T* AddComponentTo(GameObject& object) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponentTo needs a Component type");
    auto component = std::make_unique<T>();
    T* raw = component.get();
    AttachComponent(object, std::move(component), EnsureTypeInfo(typeid(T), &DefaultFactory<T>));
    return raw;
}

}  // namespace Engine
