#pragma once
#include "engine/core/Component.h"

/// A coin-fly effect; placed in scenes for its settings only, it has no effect.
class EffectCoin : public Engine::Component {
public:
    static void RegisterType();
};
