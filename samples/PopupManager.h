#pragma once
#include "engine/core/Component.h"

namespace Engine {
class GameObject;
}

namespace ZendrikSDK::Demo {

/// A sample scene component whose two operations show and hide a popup;
/// meant as button actions.
class PopupManager : public Engine::Component {
public:
    static void RegisterType();

    /// The popup object; set in the scene.
    Engine::GameObject* popup = nullptr;

    void ShowPopUp();
    void ClosePopUp();
};

}  // namespace ZendrikSDK::Demo
