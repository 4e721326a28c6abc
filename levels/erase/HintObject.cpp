/*
 * Starts and stops a marker's animation by enabling or disabling its animator; with no animator
 * set, both calls do nothing.
 */
#include "levels/erase/HintObject.h"

#include "engine/anim/Animator.h"
#include "engine/data/TypeRegistry.h"

void HintObject::CallHint() {
    if (_anim) _anim->SetEnabled(true);
}

void HintObject::CancelHint() {
    if (_anim) _anim->SetEnabled(false);
}

void HintObject::RegisterType() {
    Engine::TypeRegistry::Register<HintObject>("HintObject")
        .Field("_anim", &HintObject::_anim)
        .Method("CallHint", &HintObject::CallHint)
        .Method("CancelHint", &HintObject::CancelHint);
}
