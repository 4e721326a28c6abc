#pragma once
#include "engine/core/Component.h"

/// Controller of the "MainPlay" scene, which only a deep link opens: it
/// offers the way back to the menu.
class MainPlayManager : public Engine::Component {
public:
    static void RegisterType();

    void ClickButtonMenu();
};
