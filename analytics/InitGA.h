#pragma once
#include "engine/core/Component.h"

namespace Analytics {

/// Starts the game-analytics SDK once per run. The first one created is kept
/// across scene loads; a later one removes itself (its object stays).
class InitGA : public Engine::Component {
public:
    static void RegisterType();

    void Awake() override;
    void Start() override;
};

}  // namespace Analytics
