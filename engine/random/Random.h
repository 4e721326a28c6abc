#pragma once
#include <cstdint>

namespace Engine {

/// The engine's seedable random source (main thread). The World seeds it, so
/// a headless run with the same seed and input is repeatable.
class Random {
public:
    static void InitState(std::uint32_t seed);
    /// Uniform in [min, max] for floats.
    static float Range(float min, float max);
    /// Uniform in [min, max) for integers (max exclusive); min when max <= min.
    static int Range(int min, int max);
    static float Value();
};

}  // namespace Engine
