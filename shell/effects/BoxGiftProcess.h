#pragma once
#include "engine/core/Component.h"

/// A gift-box progress effect; placed in scenes for its settings only, it has no effect.
class BoxGiftProcess : public Engine::Component {
public:
    static void RegisterType();
};
