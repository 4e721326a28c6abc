#pragma once
#include "engine/core/Component.h"

namespace Engine {
class ParticleSystem;
class Slider;
}  // namespace Engine

/// The first scene's countdown: a loading bar for 4 seconds, then the
/// gameplay scene on the very first launch, the menu on every later one.
class Splash : public Engine::Component {
public:
    static void RegisterType();

    static constexpr float DURATION = 4.0f;

    float timeJump = DURATION;
    bool isLoad = false;
    Engine::Slider* sliderLoading = nullptr;
    Engine::ParticleSystem* fx1 = nullptr;

    void Start() override;
    void Update() override;
};
