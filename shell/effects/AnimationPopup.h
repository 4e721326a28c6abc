#pragma once
#include "services/Singleton.h"
#include "shell/effects/TypePopup.h"

namespace Engine {
class GameObject;
}

/// Popup transitions, as settings only: every popup of the game is shown
/// and hidden at once, so the operations do nothing.
class AnimationPopup : public ZendrikSDK::Singleton<AnimationPopup> {
public:
    static void RegisterType();

    TypePopup typeShowPopup = TypePopup::Scale;
    TypePopup typeHidePopup = TypePopup::Scale;
    float timeExtra = 0.0f;

    void ShowPopup(Engine::GameObject* obj, TypePopup typeShow, float time);
    void HidePopup(Engine::GameObject* obj, TypePopup typeHide, float time);
    void Show();
    void Hide();
};
