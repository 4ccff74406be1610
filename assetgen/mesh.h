#pragma once
// Triangle meshes as the generators build them: model axes (x along the
// table, y up, z across), metres, one material per primitive.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace velk::assetgen {

struct Vec3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator*(double s) const { return {x * s, y * s, z * s}; }
    double dot(Vec3 o) const { return x * o.x + y * o.y + z * o.z; }
    Vec3 cross(Vec3 o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    double length() const;
    Vec3 normalized() const;
};

struct Rgba {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
};

// One indexed triangle list with one material.
struct Primitive {
    Primitive() = default;
    explicit Primitive(std::string material_name) : material(std::move(material_name)) {}

    std::string material;
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<std::array<float, 2>> uvs;  // empty, or one per vertex
    std::vector<Rgba> colors;               // empty, or one per vertex
    std::vector<uint32_t> indices;

    uint32_t add_vertex(Vec3 p, Vec3 n);
    // A triangle with its own three vertices and the face normal (flat shading);
    // the winding gives the front side (counter-clockwise seen from outside).
    void add_flat_triangle(Vec3 a, Vec3 b, Vec3 c);
    void add_flat_triangle(Vec3 a, Vec3 b, Vec3 c, Rgba color);
    void add_flat_quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d);  // a b c d counter-clockwise
    bool empty() const { return indices.empty(); }
};

struct Mesh {
    std::string name;
    std::vector<Primitive> primitives;
};

}  // namespace velk::assetgen
