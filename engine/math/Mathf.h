/*
 * Stateless float and int helpers, with angle factors that convert by multiplication.
 */
#pragma once
#include <algorithm>
#include <cmath>

namespace Engine {

class Mathf {
public:
    static constexpr float PI = 3.14159265358979323846f;
    static constexpr float DEG2RAD = PI / 180.0f;
    static constexpr float RAD2DEG = 180.0f / PI;

    // A NaN fails both comparisons and comes back unchanged.
    static constexpr float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
    static constexpr float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
    static constexpr int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
    // Clamping `t` prevents overshoot: Lerp(10, 20, 1.5) gives 20.
    static constexpr float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    static float Abs(float v) { return std::fabs(v); }
};

}  // namespace Engine
