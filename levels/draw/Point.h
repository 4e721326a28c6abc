#pragma once
#include "engine/core/Component.h"

namespace Engine {
class Animator;
class SpriteRenderer;
}  // namespace Engine

/// A point of a draw level. It stays invisible until the draw hint reveals
/// it, and remembers that a stroke touched it until a failed win check
/// clears it. The stroke that first touches it lights it (it shows and
/// pulses) with a chime; a failed check puts out the lights the hint did not turn on.
class Point : public Engine::Component {
public:
    static void RegisterType();

    /// Seconds between the reveals of successive points of the hint.
    static constexpr float REVEAL_STEP_SECONDS = 0.25f;

    Engine::Animator* anim = nullptr;
    bool isDirty = false;
    Engine::SpriteRenderer* sprite = nullptr;

    void Awake() override;
    void OnTriggerEnter2D(Engine::Collider2D* other) override;
    /// Shows the point and plays "PointAnimation" after delay x 0.25 seconds.
    void PlayAnim(int delay);
    /// After a failed check: hidden again unless the hint has revealed it.
    void Dim();

private:
    bool revealed = false;
};
