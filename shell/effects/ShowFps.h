#pragma once
#include "engine/core/Component.h"

/// A frame-rate readout; placed in scenes for its settings only, it has no effect.
class ShowFps : public Engine::Component {
public:
    static void RegisterType();
};
