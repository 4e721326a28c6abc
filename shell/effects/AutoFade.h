#pragma once
#include "engine/core/Component.h"

/// Fade timings, as settings only: nothing runs.
class AutoFade : public Engine::Component {
public:
    float delayFade = 0.5f;
    float delayDefauft = 0.5f;
};
