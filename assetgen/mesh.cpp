/*
 * Vector normalising and the growth of a primitive, where all triangles go through add_vertex so
 * that positions and normals keep equal length.
 */
#include "mesh.h"

#include <cmath>

namespace velk::assetgen {

double Vec3::length() const { return std::sqrt(x * x + y * y + z * z); }

Vec3 Vec3::normalized() const {
    const double l = length();
    // A zero vector yields +y, so a degenerate triangle still gets a unit normal instead of NaN.
    return l > 0.0 ? Vec3{x / l, y / l, z / l} : Vec3{0.0, 1.0, 0.0};
}

uint32_t Primitive::add_vertex(Vec3 p, Vec3 n) {
    positions.push_back(p);
    normals.push_back(n);
    return static_cast<uint32_t>(positions.size() - 1);
}

void Primitive::add_flat_triangle(Vec3 a, Vec3 b, Vec3 c) {
    const Vec3 n = (b - a).cross(c - a).normalized();
    indices.push_back(add_vertex(a, n));
    indices.push_back(add_vertex(b, n));
    indices.push_back(add_vertex(c, n));
}

void Primitive::add_flat_triangle(Vec3 a, Vec3 b, Vec3 c, Rgba color) {
    add_flat_triangle(a, b, c);
    // Gives earlier uncoloured vertices white: after two plain triangles positions holds 9
    // entries, and colors is brought to 6 first.
    colors.resize(positions.size() - 3);
    colors.push_back(color);
    colors.push_back(color);
    colors.push_back(color);
}

void Primitive::add_flat_quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
    add_flat_triangle(a, b, c);
    add_flat_triangle(a, c, d);
}

}  // namespace velk::assetgen
