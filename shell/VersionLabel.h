#pragma once
#include <string>

#include "engine/core/Component.h"

/// Shows the app's version on its object's text label: `prefix` + version.
class VersionLabel : public Engine::Component {
public:
    static void RegisterType();

    std::string prefix = "v";

    void Awake() override;
};
