#pragma once
#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"

namespace Engine {

/// An orthographic camera looking down +z. orthographicSize is half the
/// visible height in world units. Screen points are pixels of the portrait
/// frame (origin top-left, y down); their z is the depth in front of the
/// camera, so with the camera at z = -10 a depth of 10 lands on the plane z = 0.
class Camera : public Component {
public:
    static void RegisterType();

    float orthographicSize = 6.4f;
    Color backgroundColor{0.2f, 0.25f, 0.35f, 1.0f};
    int depth = 0;

    /// The camera tagged "MainCamera", else the first enabled camera.
    static Camera* Main();

    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    /// 0..1 across the view, origin bottom-left; z is the distance from the camera.
    Vector3 WorldToViewportPoint(Vector3 world) const;
    float PixelsPerUnit() const;
};

}  // namespace Engine
