#pragma once
#include <string>
#include <string_view>

#include "engine/core/Component.h"

namespace Engine {

class GameObject;
class Transform;

// What code that holds an object only by pointer reads about it: compiled
// once here, so that code need not include GameObject.h (a change there
// then rebuilds only the code that builds or walks objects). Null reads as
// empty: no name, no tag, layer 0, not shown, not being destroyed.

/// The object's name.
const std::string& NameOf(const GameObject* object);
/// Path of names from the root ("Canvas/Panel/btnNext").
std::string PathOf(const GameObject* object);
const std::string& TagOf(const GameObject* object);
bool HasTag(const GameObject* object, std::string_view tag);
int LayerOf(const GameObject* object);
/// The object's own active flag (GameObject::ActiveSelf).
bool IsActiveSelf(const GameObject* object);
/// Active itself and under every ancestor (GameObject::ActiveInHierarchy).
bool IsActiveInHierarchy(const GameObject* object);
/// Destroyed, or queued for destruction at the end of this frame.
bool IsPendingDestroy(const GameObject* object);
/// The object's node (null for null).
Transform* TransformOf(const GameObject* object);

/// The look-ups behind ComponentOf and ComponentInChildrenOf, compiled once.
void* FindComponentOn(const GameObject* object, ComponentCast cast);
void* FindComponentInChildrenOf(const GameObject* object, ComponentCast cast, bool includeInactive);

/// GameObject::GetComponent<T> and GetComponentInChildren<T> on an object
/// held by pointer (null for null).
template <class T>
T* ComponentOf(const GameObject* object) {
    return static_cast<T*>(FindComponentOn(object, &CastComponent<T>));
}
template <class T>
T* ComponentInChildrenOf(const GameObject* object, bool includeInactive = false) {
    return static_cast<T*>(FindComponentInChildrenOf(object, &CastComponent<T>, includeInactive));
}

}  // namespace Engine
