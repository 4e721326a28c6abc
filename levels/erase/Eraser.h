#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Vector3.h"

namespace Engine {
class SpriteRenderer;
}
class ObjectEraser;

/// The erase tool of the gameplay scene: the cursor that follows the brush
/// while the finger is held, the registry of the current erase level's
/// pieces, and the win check at every finger release.
class Eraser : public Engine::Component {
public:
    static void RegisterType();

    /// The brush sits this many world units above the finger.
    static constexpr float BRUSH_OFFSET = 0.5f;
    /// The finger is converted to the world at this depth in front of the camera.

    /// The tool of the loaded gameplay scene (set when it is created).
    static inline Eraser* Instance = nullptr;

    /// The cursor picture: this object's own sprite renderer.
    Engine::SpriteRenderer* eraserRender = nullptr;
    /// The pieces of the current erase level, in registration order; emptied
    /// when an erase level reports itself, refilled by its pieces right after.
    std::vector<ObjectEraser*> objectErasers;

    /// The brush point of the finger's current position; false without a main camera.
    static bool BrushPoint(Engine::Vector3& out);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
};
