/*
 * Changes or reads an object's visibility through its active flag; hiding acts on the whole
 * object, even when only one of its components is passed.
 */
#include "engine/core/Shown.h"

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace Engine {

void SetShown(GameObject* object, bool shown) {
    if (object) object->SetActive(shown);
}

void SetShown(Transform* node, bool shown) {
    if (node) node->gameObject->SetActive(shown);
}

void SetShown(Component* component, bool shown) {
    if (component) component->gameObject->SetActive(shown);
}

// Being active itself is not enough, since a hidden ancestor also makes this false.
bool IsShown(const GameObject* object) { return object && !object->IsDestroyed() && object->ActiveInHierarchy(); }

}  // namespace Engine
