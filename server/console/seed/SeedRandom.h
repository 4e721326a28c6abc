#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace GameServer {

/// A small, fast generator whose sequence depends only on its seed and
/// stream (xoshiro256** seeded through SplitMix64), so a synthetic data set
/// is the same on every machine and compiler: std::mt19937 is portable but
/// the standard distributions over it are not.
class SeedRandom {
public:
    SeedRandom(std::uint64_t seed, std::uint64_t stream) {
        std::uint64_t mix = seed ^ (stream * 0xD1B54A32D192ED03ull) ^ 0x6A09E667F3BCC909ull;
        for (auto& word : state) word = SplitMix(mix);
    }

    std::uint64_t Next() {
        const std::uint64_t result = Rotate(state[1] * 5, 7) * 9;
        const std::uint64_t t = state[1] << 17;
        state[2] ^= state[0];
        state[3] ^= state[1];
        state[1] ^= state[2];
        state[0] ^= state[3];
        state[2] ^= t;
        state[3] = Rotate(state[3], 45);
        return result;
    }
    /// In [0, 1).
    double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    bool Chance(double p) { return Uniform() < p; }
    /// In [0, n); 0 when n is 0.
    std::uint64_t Below(std::uint64_t n) { return n == 0 ? 0 : Next() % n; }
    /// In [low, high].
    std::int64_t Between(std::int64_t low, std::int64_t high) {
        return low + static_cast<std::int64_t>(Below(static_cast<std::uint64_t>(high - low + 1)));
    }
    /// Exponentially distributed with the given mean.
    double Exponential(double mean) { return -mean * std::log(1.0 - Uniform()); }
    /// Normal (Box-Muller, one value per call).
    double Normal(double mean, double deviation) {
        const double u = 1.0 - Uniform();
        const double v = Uniform();
        return mean + deviation * std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
    }
    /// Failures before the first success, each try succeeding with `p`.
    int Geometric(double p, int cap) {
        int count = 0;
        while (count < cap && !Chance(p)) ++count;
        return count;
    }
    /// An index drawn with the given weights (any positive scale).
    std::size_t Weighted(const std::vector<double>& weights) {
        double total = 0;
        for (double w : weights) total += w;
        double at = Uniform() * total;
        for (std::size_t i = 0; i < weights.size(); ++i) {
            if (at < weights[i]) return i;
            at -= weights[i];
        }
        return weights.empty() ? 0 : weights.size() - 1;
    }
    /// `bytes` random bytes as lower-case hex.
    std::string Hex(std::size_t bytes) {
        static constexpr char DIGITS[] = "0123456789abcdef";
        std::string text;
        text.reserve(bytes * 2);
        std::uint64_t word = 0;
        for (std::size_t i = 0; i < bytes; ++i) {
            if (i % 8 == 0) word = Next();
            const auto byte = static_cast<unsigned>(word & 0xff);
            word >>= 8;
            text += DIGITS[byte >> 4];
            text += DIGITS[byte & 0xf];
        }
        return text;
    }

private:
    std::uint64_t state[4]{};

    static std::uint64_t Rotate(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    static std::uint64_t SplitMix(std::uint64_t& x) {
        std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
};

}  // namespace GameServer
