#pragma once
#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace Engine {
class Image;
class SpriteRenderer;
}  // namespace Engine

/// Settings of a shine sweep over an image or sprite. The sweep sequences
/// exist but are never started, so nothing changes on screen.
class Shining : public Engine::Component {
public:
    static void RegisterType();

    float width = 0.2f;
    float shiningTime = 1.0f;

    void Awake() override;

    Engine::Routine Shine();
    Engine::Routine Shine2();

    Engine::Image* TargetImage() const { return image; }
    Engine::SpriteRenderer* TargetSprite() const { return spriteRenderer; }

private:
    Engine::Image* image = nullptr;
    Engine::SpriteRenderer* spriteRenderer = nullptr;
};
