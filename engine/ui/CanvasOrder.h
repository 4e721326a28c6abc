#pragma once
#include <vector>

#include "engine/math/Vector2.h"

namespace Engine {

class World;
class GameObject;
class Dropdown;

/// The order in which UI objects are drawn: canvases by sortingOrder (then
/// creation), each one's shown objects depth-first, parent before children,
/// siblings in order. Hit tests walk it backwards, so the topmost wins.
class CanvasOrder {
public:
    static std::vector<GameObject*> Collect(World& world);
    /// The topmost shown object under a frame point that takes pointer
    /// input (an open dropdown list first), or nullptr.
    static GameObject* HitTest(World& world, Vector2 screen);
    /// Open dropdowns, in draw order.
    static std::vector<Dropdown*> OpenDropdowns(World& world);
};

}  // namespace Engine
