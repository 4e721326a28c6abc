#pragma once
#include "engine/core/Component.h"
#include "engine/math/Color.h"

namespace Engine {
class LineRenderer;
}

/// What is left on screen of a stroke the level rejected: it greys, thins
/// and fades over a short time, then removes its object. It has no collider
/// and another name than a stroke, so no point ever counts it.
class FadingStroke : public Engine::Component {
public:
    static constexpr float FADE_SECONDS = 0.35f;
    /// The colour the rejected line turns to while it fades.
    static constexpr Engine::Color MISS_COLOR{0.55f, 0.6f, 0.68f, 1.0f};

    void Start() override;
    void Update() override;
    /// Fraction of the fade done, 0 to 1.
    float Progress() const { return elapsed / FADE_SECONDS; }

private:
    Engine::LineRenderer* line = nullptr;
    Engine::Color fromStart, fromEnd;
    float fromStartWidth = 0.0f, fromEndWidth = 0.0f;
    float elapsed = 0.0f;
};
