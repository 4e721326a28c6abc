/*
 * Keeps the popup transition settings and operations available to scene data, though the
 * operations have empty bodies.
 */
#include "shell/effects/AnimationPopup.h"

#include "engine/data/TypeRegistry.h"

void AnimationPopup::ShowPopup(Engine::GameObject* /*obj*/, TypePopup /*typeShow*/, float /*time*/) {}
void AnimationPopup::HidePopup(Engine::GameObject* /*obj*/, TypePopup /*typeHide*/, float /*time*/) {}
void AnimationPopup::Show() {}
void AnimationPopup::Hide() {}

// Show and Hide take no arguments and are bound by name; ShowPopup and HidePopup can be called
// from code only.
void AnimationPopup::RegisterType() {
    Engine::TypeRegistry::Register<AnimationPopup>("AnimationPopup")
        .Field("typeShowPopup", &AnimationPopup::typeShowPopup)
        .Field("typeHidePopup", &AnimationPopup::typeHidePopup)
        .Field("timeExtra", &AnimationPopup::timeExtra)
        .Method("Show", &AnimationPopup::Show)
        .Method("Hide", &AnimationPopup::Hide);
}
