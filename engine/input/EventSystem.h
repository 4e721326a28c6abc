#pragma once
#include <functional>

#include "engine/math/Vector2.h"

namespace Engine {

class GameObject;

/// The user interface's answer to "is the pointer over an element that takes
/// pointer input". The UI module installs the hit test; with no UI the answer
/// is always false.
class EventSystem {
public:
    static bool IsPointerOverGameObject();
    static bool IsPointerOver(Vector2 screen);
    static void SetHitTest(std::function<GameObject*(Vector2)> hitTest);
    /// The topmost shown element under a screen point (nullptr if none).
    static GameObject* HitTest(Vector2 screen);
};

}  // namespace Engine
