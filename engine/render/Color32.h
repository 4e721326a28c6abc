/*
 * Stores a pixel as four bytes and converts it to and from float colours, clamping each channel to
 * 0..1 on the way in.
 */
#pragma once
#include <cstdint>

#include "engine/math/Color.h"

namespace Engine {

/// One RGBA8 pixel (bytes in r, g, b, a order in memory).
struct Color32 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    constexpr Color32() = default;
    constexpr Color32(std::uint8_t r_, std::uint8_t g_, std::uint8_t b_, std::uint8_t a_ = 255)
        : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color32&) const = default;

    static constexpr std::uint8_t ToByte(float v) {
        const float c = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        // Adding 0.5 rounds to nearest, where the cast alone would cut off: 0.5 gives 127.5 + 0.5
        // = 128.
        return static_cast<std::uint8_t>(c * 255.0f + 0.5f);
    }
    static constexpr Color32 From(Color c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }
    constexpr Color ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
};

}  // namespace Engine
