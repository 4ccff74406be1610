/*
 * Two-component vector arithmetic by value: each operator returns a new vector and leaves its
 * operands unchanged, and the free operator lets the scalar stand on the left.
 */
#pragma once
// A 2D vector in simulation axes (metres, or metres per second).
#include <cmath>

namespace velk {

struct Vec2 {
    double x = 0.0;
    double y = 0.0;

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(double s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(double s) const { return {x / s, y / s}; }
    // Exact comparison of both components, so 0.1 + 0.2 does not equal 0.3.
    constexpr bool operator==(const Vec2&) const = default;
    constexpr double dot(Vec2 o) const { return x * o.x + y * o.y; }
    double length() const { return std::sqrt(x * x + y * y); }
    constexpr double length_squared() const { return x * x + y * y; }
};

constexpr Vec2 operator*(double s, Vec2 v) { return v * s; }

}  // namespace velk
