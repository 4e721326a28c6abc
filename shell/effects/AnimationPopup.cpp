#include "shell/effects/AnimationPopup.h"

void AnimationPopup::ShowPopup(Engine::GameObject* /*obj*/, TypePopup /*typeShow*/, float /*time*/) {}
void AnimationPopup::HidePopup(Engine::GameObject* /*obj*/, TypePopup /*typeHide*/, float /*time*/) {}
void AnimationPopup::Show() {}
void AnimationPopup::Hide() {}
