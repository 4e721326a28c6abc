#pragma once
#include "engine/core/Component.h"

/// Makes a glass (magnifying or X-ray) jump to the held finger each frame,
/// offset so that the finger does not cover the lens. Stops once the level
/// is won and while the finger is over the user interface.
class MoveGlass : public Engine::Component {
public:
    static void RegisterType();

    /// Offsets of the glass from the finger, in world units.
    static constexpr float SEARCH_OFFSET_X = -1.0f;
    static constexpr float SEARCH_OFFSET_Y = 1.2f;
    static constexpr float XRAY_OFFSET_Y = 0.8f;
    /// Depth of the finger in front of the camera: lands on the scene's plane.

    void Update() override;
};
