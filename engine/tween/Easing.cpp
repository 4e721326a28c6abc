/*
 * Maps linear tween progress to curved progress with one formula per curve and no state. The input
 * is cut off at 0 and 1 first, so the formulas only see values strictly between them. Apart from
 * InOutSine, the InOut curves switch formula at the midpoint.
 */
#include "engine/tween/Easing.h"

#include <cmath>

#include "engine/math/Mathf.h"

namespace Engine {
namespace {
// Overshoot of the Back curves (about 10 %), as in Penner's equations.
constexpr float BACK_C1 = 1.70158f;
constexpr float BACK_C2 = BACK_C1 * 1.525f;
// The extra 1 makes InBack end on 1: 2.70158 - 1.70158.
constexpr float BACK_C3 = BACK_C1 + 1.0f;
}  // namespace

// NaN fails the first comparison and gives 0.
float Easing::Evaluate(Ease ease, float t) {
    // The end points are exact so a finished tween lands on its target value.
    if (!(t > 0.0f)) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return 1.0f - (1.0f - t) * (1.0f - t);
        case Ease::InOutQuad: return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: {
            const float u = 1.0f - t;
            return 1.0f - u * u * u;
        }
        case Ease::InOutCubic: {
            if (t < 0.5f) return 4.0f * t * t * t;
            const float u = -2.0f * t + 2.0f;
            return 1.0f - u * u * u / 2.0f;
        }
        case Ease::InBack: return BACK_C3 * t * t * t - BACK_C1 * t * t;
        case Ease::OutBack: {
            const float u = t - 1.0f;
            return 1.0f + BACK_C3 * u * u * u + BACK_C1 * u * u;
        }
        case Ease::InOutBack: {
            if (t < 0.5f) {
                const float u = 2.0f * t;
                return u * u * ((BACK_C2 + 1.0f) * u - BACK_C2) / 2.0f;
            }
            const float u = 2.0f * t - 2.0f;
            return (u * u * ((BACK_C2 + 1.0f) * u + BACK_C2) + 2.0f) / 2.0f;
        }
        case Ease::InSine: return 1.0f - std::cos(t * Mathf::PI / 2.0f);
        case Ease::OutSine: return std::sin(t * Mathf::PI / 2.0f);
        case Ease::InOutSine: return -(std::cos(Mathf::PI * t) - 1.0f) / 2.0f;
    }
    // Reached only by a value outside the enum, which then plays as linear.
    return t;
}

}  // namespace Engine
