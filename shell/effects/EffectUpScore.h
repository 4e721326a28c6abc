#pragma once
#include "engine/core/Component.h"

/// A rising score effect; placed in scenes for its settings only, it has no effect.
class EffectUpScore : public Engine::Component {
public:
    static void RegisterType();
};
