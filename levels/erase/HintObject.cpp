#include "levels/erase/HintObject.h"

#include "engine/anim/Animator.h"

void HintObject::CallHint() {
    if (_anim) _anim->SetEnabled(true);
}

void HintObject::CancelHint() {
    if (_anim) _anim->SetEnabled(false);
}
