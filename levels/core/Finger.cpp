#include "levels/core/Finger.h"

#include "engine/camera/Camera.h"
#include "engine/input/Input.h"

std::optional<Engine::Vector3> Finger::WorldPosition() {
    const Engine::Camera* camera = Engine::Camera::Main();
    if (!camera) return std::nullopt;
    const Engine::Vector3 screen = Engine::Input::MousePosition();
    return camera->ScreenToWorldPoint({screen.x, screen.y, DEPTH});
}
