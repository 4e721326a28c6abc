/*
 * A three-float vector with arithmetic by value, compound assignment in place, and conversion from
 * and to Vector2. The length-based helpers build on the operators: Distance subtracts and then
 * takes Magnitude.
 */
#pragma once
#include <cmath>

#include "engine/math/Vector2.h"

namespace Engine {

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_ = 0.0f) : x(x_), y(y_), z(z_) {}
    // Being implicit, this lets a Vector2 be passed where a Vector3 is expected, with z set to 0.
    constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0.0f) {}  // NOLINT: implicit like 2D engines

    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    // There is no check for zero; float division then gives infinities or NaN.
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(Vector3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vector3& operator-=(Vector3 o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    // Compares components exactly, with no tolerance for rounding.
    constexpr bool operator==(const Vector3&) const = default;

    constexpr Vector2 XY() const { return {x, y}; }
    float Magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    // Saves the square root when lengths are merely compared; the limit must be squared too.
    constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).Magnitude(); }
    // `t` is not clamped, so values outside 0..1 extrapolate.
    static constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static constexpr Vector3 Zero() { return {0, 0, 0}; }
    static constexpr Vector3 One() { return {1, 1, 1}; }
};

constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }

}  // namespace Engine
