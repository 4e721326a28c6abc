/*
 * Routes pointer queries through one process-wide hit test, which every call looks up afresh, so a
 * newly installed test takes effect at once.
 */
#include "engine/input/EventSystem.h"

#include "engine/core/World.h"

namespace Engine {
namespace {
std::function<GameObject*(Vector2)>& Hook() {
    static std::function<GameObject*(Vector2)> hook;
    return hook;
}
}  // namespace

// Replaces the previous test; passing an empty function removes it, and HitTest then returns
// nullptr.
void EventSystem::SetHitTest(std::function<GameObject*(Vector2)> hitTest) { Hook() = std::move(hitTest); }
GameObject* EventSystem::HitTest(Vector2 screen) { return Hook() ? Hook()(screen) : nullptr; }
bool EventSystem::IsPointerOver(Vector2 screen) { return HitTest(screen) != nullptr; }
bool EventSystem::IsPointerOverGameObject() { return IsPointerOver(World::Current().Input().PointerPosition()); }

}  // namespace Engine
