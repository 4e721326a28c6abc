/*
 * Converts the pointer's screen position to a world point through the main camera; the followed
 * variant first checks host, UI and button, then uses the same conversion.
 */
#include "levels/core/Finger.h"

#include "engine/camera/Camera.h"
#include "engine/input/EventSystem.h"
#include "engine/input/Input.h"
#include "levels/core/LevelHost.h"

std::optional<Engine::Vector3> Finger::WorldPosition() {
    const Engine::Camera* camera = Engine::Camera::Main();
    if (!camera) return std::nullopt;
    const Engine::Vector3 screen = Engine::Input::MousePosition();
    // The pointer's own z is dropped: DEPTH replaces it as the distance from the camera.
    return camera->ScreenToWorldPoint({screen.x, screen.y, DEPTH});
}

std::optional<Engine::Vector3> Finger::FollowedPosition() {
    const LevelHost* host = LevelHost::Instance();
    if (!host || host->LevelWon()) return std::nullopt;
    if (Engine::EventSystem::IsPointerOverGameObject()) return std::nullopt;
    if (!Engine::Input::GetMouseButton(0)) return std::nullopt;
    return WorldPosition();
}
