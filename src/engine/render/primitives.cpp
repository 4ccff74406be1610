/*
 * Generates meshes on the CPU: each builder fills one Surface with positions, normals, uvs and
 * indices, and one_surface moves it into a new named Mesh. The round shapes lay out rings from top
 * to bottom and stitch neighbouring rings into triangles, while the flat ones list their corners.
 * For positive sizes, triangles wind counter-clockwise seen from the side their normals face.
 */
#include "engine/render/primitives.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace velk::primitives {

namespace {
constexpr float PI = 3.14159265358979323846f;

MeshRef one_surface(Surface s, const char* name) {
    auto m = std::make_shared<Mesh>();
    m->name = name;
    m->surfaces.push_back(std::move(s));
    return m;
}
}  // namespace

MeshRef sphere(float radius, int radial_segments, int rings, MaterialRef material) {
    radial_segments = std::max(radial_segments, 3);
    rings = std::max(rings, 2);
    Surface s;
    s.material = std::move(material);
    for (int j = 0; j <= rings; ++j) {
        float v = float(j) / float(rings);
        float phi = v * PI;
        // Runs one past the last segment: the final column repeats the first position with u = 1,
        // so a texture does not run backwards across the seam. The defaults give 33 * 17 = 561
        // vertices.
        for (int i = 0; i <= radial_segments; ++i) {
            float u = float(i) / float(radial_segments);
            float theta = u * 2.0f * PI;
            glm::vec3 n(std::sin(phi) * std::sin(theta), std::cos(phi), std::sin(phi) * std::cos(theta));
            s.positions.push_back(n * radius);
            s.normals.push_back(n);
            s.uvs.push_back({u, v});
        }
    }
    int row = radial_segments + 1;
    for (int j = 0; j < rings; ++j)
        for (int i = 0; i < radial_segments; ++i) {
            // a and b are neighbours on the upper ring, c and d lie below them. With 32 segments
            // row is 33, so j = 1, i = 2 gives a = 35, b = 36, c = 68, d = 69.
            std::uint32_t a = std::uint32_t(j * row + i), b = a + 1, c = a + std::uint32_t(row), d = c + 1;
            s.indices.insert(s.indices.end(), {a, c, b, b, c, d});
        }
    return one_surface(std::move(s), "Sphere");
}

MeshRef plane(glm::vec2 size, MaterialRef material) {
    Surface s;
    s.material = std::move(material);
    float hx = size.x * 0.5f, hz = size.y * 0.5f;
    s.positions = {{-hx, 0, -hz}, {hx, 0, -hz}, {hx, 0, hz}, {-hx, 0, hz}};
    s.normals.assign(4, {0, 1, 0});
    s.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The corners run clockwise seen from above, so the triangles take them in reverse to face +y.
    s.indices = {0, 2, 1, 0, 3, 2};
    return one_surface(std::move(s), "Plane");
}

MeshRef quad(glm::vec2 size, MaterialRef material) {
    Surface s;
    s.material = std::move(material);
    float hx = size.x * 0.5f, hy = size.y * 0.5f;
    s.positions = {{-hx, -hy, 0}, {hx, -hy, 0}, {hx, hy, 0}, {-hx, hy, 0}};
    s.normals.assign(4, {0, 0, 1});
    s.uvs = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    s.indices = {0, 1, 2, 0, 2, 3};
    return one_surface(std::move(s), "Quad");
}

MeshRef cone(float top_radius, float bottom_radius, float height, int radial_segments, int rings,
             MaterialRef material) {
    radial_segments = std::max(radial_segments, 3);
    rings = std::max(rings, 1);
    Surface s;
    s.material = std::move(material);
    float h2 = height * 0.5f;
    // Side normal tilts outward by the slope of the side.
    float slope = (bottom_radius - top_radius) / std::max(height, 1e-6f);
    int row = radial_segments + 1;
    for (int j = 0; j <= rings; ++j) {
        float v = float(j) / float(rings);
        float y = h2 - v * height;
        float r = top_radius + (bottom_radius - top_radius) * v;
        for (int i = 0; i <= radial_segments; ++i) {
            float u = float(i) / float(radial_segments);
            float t = u * 2.0f * PI;
            glm::vec3 dir(std::sin(t), 0.0f, std::cos(t));
            s.positions.push_back({dir.x * r, y, dir.z * r});
            // (1, slope) is at right angles to the side: bottom 1, top 0 and height 2 give slope
            // 0.5, and the side runs along (1, -2), so 1 * 1 + 0.5 * -2 = 0.
            s.normals.push_back(glm::normalize(glm::vec3(dir.x, slope, dir.z)));
            s.uvs.push_back({u, v});
        }
    }
    for (int j = 0; j < rings; ++j)
        for (int i = 0; i < radial_segments; ++i) {
            std::uint32_t a = std::uint32_t(j * row + i), b = a + 1, c = a + std::uint32_t(row), d = c + 1;
            s.indices.insert(s.indices.end(), {a, c, b, b, c, d});
        }
    auto cap = [&](float y, float r, bool up) {
        if (r <= 0.0f) return;
        // A cap cannot share the side's rim vertices, because its normals point straight up or
        // down. With 18 segments it adds 1 centre and 19 rim vertices.
        std::uint32_t centre = std::uint32_t(s.positions.size());
        s.positions.push_back({0, y, 0});
        s.normals.push_back({0, up ? 1.0f : -1.0f, 0});
        s.uvs.push_back({0.5f, 0.5f});
        for (int i = 0; i <= radial_segments; ++i) {
            float t = float(i) / float(radial_segments) * 2.0f * PI;
            s.positions.push_back({std::sin(t) * r, y, std::cos(t) * r});
            s.normals.push_back({0, up ? 1.0f : -1.0f, 0});
            s.uvs.push_back({0.5f + 0.5f * std::sin(t), 0.5f + 0.5f * std::cos(t)});
        }
        for (int i = 0; i < radial_segments; ++i) {
            std::uint32_t a = centre + 1 + std::uint32_t(i), b = a + 1;
            // Angles grow from +z towards +x, counter-clockwise seen from above, so the lower cap
            // swaps two corners to face down.
            if (up)
                s.indices.insert(s.indices.end(), {centre, a, b});
            else
                s.indices.insert(s.indices.end(), {centre, b, a});
        }
    };
    cap(h2, top_radius, true);
    cap(-h2, bottom_radius, false);
    return one_surface(std::move(s), "Cone");
}

MeshRef box(glm::vec3 size, MaterialRef material) {
    Surface s;
    s.material = std::move(material);
    glm::vec3 h = size * 0.5f;
    const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const auto& n : normals) {
        // The helper axis must not be parallel to n, or the cross product would be zero. The
        // resulting t, b and n are right-handed: for +z, t is +x and b is +y.
        glm::vec3 a = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
        glm::vec3 t = glm::cross(a, n);
        glm::vec3 b = glm::cross(n, t);
        std::uint32_t base = std::uint32_t(s.positions.size());
        const float c[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (auto& k : c) {
            // Before scaling, each component is 1 or -1. Faces share no vertices, which keeps the
            // edges hard: 24 vertices in all.
            s.positions.push_back((n + t * k[0] + b * k[1]) * h);
            s.normals.push_back(n);
            s.uvs.push_back({(k[0] + 1) * 0.5f, (k[1] + 1) * 0.5f});
        }
        s.indices.insert(s.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    return one_surface(std::move(s), "Box");
}

}  // namespace velk::primitives
