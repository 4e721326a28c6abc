#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Vector3.h"

namespace Engine {
class SpriteRenderer;
}
class LevelHost;
class ObjectEraser;

/// The erase tool of the gameplay scene: the cursor that follows the brush
/// while the finger is held, the registry of the current erase level's
/// pieces, the win check at every finger release, and the rubbing sound,
/// whose loudness follows the brush's speed over a piece.
class Eraser : public Engine::Component {
public:
    static void RegisterType();

    /// The brush sits this many world units above the finger.
    static constexpr float BRUSH_OFFSET = 0.5f;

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

    /// A brush this fast over a piece (world units per second) rubs at full loudness.
    static constexpr float RUB_FULL_SPEED = 8.0f;
    /// How fast the loudness follows the speed (per second): smooth, but no lag you hear.
    static constexpr float RUB_FOLLOW = 12.0f;
    /// The rubbing sound's loudness now, 0..1.
    float RubLoudness() const { return rubLoudness; }

private:
    void FollowRub(LevelHost* host, bool overPiece, Engine::Vector3 brush);

    float rubLoudness = 0.0f;
    bool hadBrush = false;
    Engine::Vector3 lastBrush{};
};
