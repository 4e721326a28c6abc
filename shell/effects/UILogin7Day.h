#pragma once
#include "engine/core/Component.h"

/// A seven-day login reward panel; placed in scenes for its settings only, it has no effect.
class UILogin7Day : public Engine::Component {
public:
    static void RegisterType();
};
