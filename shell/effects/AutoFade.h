#pragma once
#include "engine/core/Component.h"

/// Fade timings, as settings only: nothing runs.
class AutoFade : public Engine::Component {
public:
    static void RegisterType();

    float delayFade = 0.5f;
    float delayDefauft = 0.5f;
};
