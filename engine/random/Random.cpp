/*
 * Draws numbers from one shared generator, so each draw moves the sequence for every later caller
 * until InitState restarts it.
 */
#include "engine/random/Random.h"

#include <random>

namespace Engine {
namespace {
std::mt19937& Engine32() {
    static std::mt19937 e(12345u);
    return e;
}
}  // namespace

void Random::InitState(std::uint32_t seed) { Engine32().seed(seed); }

float Random::Value() {
    // 24 random bits give every float in [0, 1) the same chance.
    return static_cast<float>(Engine32()() >> 8) / 16777216.0f;
}

float Random::Range(float min, float max) {
    if (max <= min) return min;
    // Dividing by 2^24 - 1 makes the largest draw, 16777215, a factor of exactly 1, so max can be
    // reached.
    return min + (max - min) * (static_cast<float>(Engine32()() >> 8) / 16777215.0f);
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    std::uniform_int_distribution<int> d(min, max - 1);
    return d(Engine32());
}

}  // namespace Engine
