#pragma once
#include <cstdint>
#include <string_view>

/// Seeded random numbers that give the same values on every platform and
/// standard library (std distributions do not), so a plan always yields the
/// same files.
class LevelRandom {
public:
    explicit LevelRandom(std::uint64_t seed) : state(seed ? seed : 0x9E3779B97F4A7C15ull) {}

    std::uint32_t Next() {
        // splitmix64
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
    }
    /// Uniform in [lo, hi).
    double Range(double lo, double hi) { return lo + (hi - lo) * (Next() / 4294967296.0); }
    /// Uniform integer in [0, n); 0 when n is 0.
    int Below(int n) { return n > 0 ? static_cast<int>(Next() % static_cast<std::uint32_t>(n)) : 0; }

    static std::uint64_t Hash(std::string_view text) {
        std::uint64_t h = 1469598103934665603ull;  // FNV-1a
        for (char c : text) {
            h ^= static_cast<unsigned char>(c);
            h *= 1099511628211ull;
        }
        return h;
    }

private:
    std::uint64_t state;
};
