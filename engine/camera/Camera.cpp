/*
 * Picks the main camera and converts points between world units and pixels of the logical screen.
 * The conversions share one scale, PixelsPerUnit, and pivot on the camera position, which maps to
 * the screen centre; the y axis flips between them.
 */
#include "engine/camera/Camera.h"

#include "engine/camera/Screen.h"
#include "engine/core/ObjectInfo.h"
#include "engine/core/World.h"
#include "engine/data/TypeRegistry.h"

namespace Engine {

// A disabled camera is passed over even when it carries the tag; the first enabled one is kept as
// the fallback.
Camera* Camera::Main() {
    World* w = World::CurrentOrNull();
    if (!w) return nullptr;
    Camera* first = nullptr;
    for (Camera* c : w->FindObjectsOfType<Camera>()) {
        if (!c->IsEnabled()) continue;
        if (HasTag(c->gameObject, "MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

// With the default size 6.4 this is 1280 / 12.8 = 100 pixels per unit. The size must not be zero.
float Camera::PixelsPerUnit() const { return static_cast<float>(Screen::HEIGHT) / (2.0f * orthographicSize); }

// Camera at (0, 0, -10), 100 pixels per unit: screen (460, 540, 10) gives x = (460 - 360) / 100 =
// 1, y = (640 - 540) / 100 = 1, z = 0.
Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    const Vector3 cam = transform->Position();
    const float ppu = PixelsPerUnit();
    return {cam.x + (screen.x - Screen::WIDTH * 0.5f) / ppu, cam.y + (Screen::HEIGHT * 0.5f - screen.y) / ppu,
            cam.z + screen.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    const Vector3 cam = transform->Position();
    const float ppu = PixelsPerUnit();
    return {Screen::WIDTH * 0.5f + (world.x - cam.x) * ppu, Screen::HEIGHT * 0.5f - (world.y - cam.y) * ppu,
            world.z - cam.z};
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    const Vector3 s = WorldToScreenPoint(world);
    return {s.x / Screen::WIDTH, 1.0f - s.y / Screen::HEIGHT, s.z};
}

void Camera::RegisterType() {
    TypeRegistry::Register<Camera>("Camera")
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("depth", &Camera::depth);
}

}  // namespace Engine
