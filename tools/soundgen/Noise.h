#pragma once
#include <cstdint>

namespace SoundGen {

/// Seeded white noise (xorshift32): the same seed gives the same samples on
/// every platform, which keeps the generated files byte-identical.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state(seed ? seed : 0x2545F491u) {}

    /// Uniform in [-1, 1).
    float Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state / 2147483648.0 - 1.0);
    }
    /// Uniform in [lo, hi).
    double Range(double lo, double hi) { return lo + (hi - lo) * (Next() + 1.0) * 0.5; }

private:
    std::uint32_t state;
};

}  // namespace SoundGen
