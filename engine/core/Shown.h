#pragma once

namespace Engine {

class Component;
class GameObject;
class Transform;

/// Shows or hides an object that a scene or template field may leave empty:
/// nothing happens for null. A component or a node stands for its object.
void SetShown(GameObject* object, bool shown);
void SetShown(Transform* node, bool shown);
void SetShown(Component* component, bool shown);
/// True for an object that is there, not being destroyed, and shown in the
/// hierarchy; false for null.
bool IsShown(const GameObject* object);

}  // namespace Engine
