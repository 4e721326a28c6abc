#pragma once
#include "engine/core/Component.h"

/// Placed in a scene, switches the engine's developer log output on when it
/// is created (if it was switched off), so the log is there in every build
/// that carries the scene.
class DontLogIfProd : public Engine::Component {
public:
    static void RegisterType();

    void Awake() override;
};
