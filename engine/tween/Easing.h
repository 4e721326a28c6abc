#pragma once
#include "engine/tween/Ease.h"

namespace Engine {

/// Evaluates easing curves.
class Easing {
public:
    /// Eased progress for `t` in [0, 1]: exactly 0 at t <= 0 and exactly 1 at
    /// t >= 1; Back curves overshoot in between.
    static float Evaluate(Ease ease, float t);
};

}  // namespace Engine
