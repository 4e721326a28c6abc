/*
 * Answers questions about an object held by pointer, checking for null before forwarding each one
 * to the object itself. The component look-ups return untyped pointers, which the header's
 * templates turn back into the requested type.
 */
#include "engine/core/ObjectInfo.h"

#include "engine/core/GameObject.h"

namespace Engine {

namespace {
// Lives as long as the program, so the functions returning references have something valid to
// refer to for null.
const std::string NO_TEXT;
}  // namespace

const std::string& NameOf(const GameObject* object) { return object ? object->name : NO_TEXT; }

std::string PathOf(const GameObject* object) { return object ? object->Path() : std::string(); }

const std::string& TagOf(const GameObject* object) { return object ? object->tag : NO_TEXT; }

bool HasTag(const GameObject* object, std::string_view tag) { return object && object->CompareTag(tag); }

int LayerOf(const GameObject* object) { return object ? object->layer : 0; }

bool IsActiveSelf(const GameObject* object) { return object && object->ActiveSelf(); }

bool IsActiveInHierarchy(const GameObject* object) { return object && object->ActiveInHierarchy(); }

bool IsPendingDestroy(const GameObject* object) { return object && object->IsDestroyed(); }

Transform* TransformOf(const GameObject* object) { return object ? object->transform : nullptr; }

// The static_cast in ComponentOf relies on the cast passed here being the one for the same type.
void* FindComponentOn(const GameObject* object, ComponentCast cast) {
    return object ? object->FindComponent(cast) : nullptr;
}

void* FindComponentInChildrenOf(const GameObject* object, ComponentCast cast, bool includeInactive) {
    return object ? object->FindComponentInChildren(cast, includeInactive) : nullptr;
}

}  // namespace Engine
