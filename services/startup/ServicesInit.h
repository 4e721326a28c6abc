#pragma once
#include "engine/core/Component.h"

namespace ZendrikSDK {

/// Starts the game services (registration, Part of the SDK start-up) when
/// its scene starts. Lives across scene loads.
class ServicesInit : public Engine::Component {
public:
    static void RegisterType();

    void Awake() override;
    void Start() override;
};

}  // namespace ZendrikSDK
