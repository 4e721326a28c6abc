#pragma once
#include "engine/core/Component.h"

namespace Engine {
class Animator;
}

/// A marker over an erasable piece whose animation shows where to rub. The
/// animation plays only while its animator is enabled.
class HintObject : public Engine::Component {
public:
    static void RegisterType();

    /// The marker's animation; optional.
    Engine::Animator* _anim = nullptr;

    void CallHint();
    void CancelHint();
};
