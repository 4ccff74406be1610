/*
 * Computes bounds from points upwards, positions into surface boxes and those into the mesh box,
 * walking the vertices again on each call.
 */
#include "engine/render/mesh.h"

#include <glm/common.hpp>

namespace velk {

void Aabb::expand(const glm::vec3& p) {
    if (!valid) {
        // The first point replaces both corners; growing from the zero defaults would stretch the
        // box to the origin.
        min = max = p;
        valid = true;
        return;
    }
    min = glm::min(min, p);
    max = glm::max(max, p);
}

void Aabb::merge(const Aabb& o) {
    if (!o.valid) return;
    expand(o.min);
    expand(o.max);
}

Aabb Surface::bounds() const {
    Aabb b;
    for (const auto& p : positions) b.expand(p);
    return b;
}

MaterialRef Mesh::surface_material(int i) const {
    if (i < 0 || i >= int(surfaces.size())) return nullptr;
    return surfaces[std::size_t(i)].material;
}

void Mesh::surface_set_material(int i, MaterialRef m) {
    if (i < 0 || i >= int(surfaces.size())) return;
    surfaces[std::size_t(i)].material = std::move(m);
}

Aabb Mesh::bounds() const {
    Aabb b;
    for (const auto& s : surfaces) b.merge(s.bounds());
    return b;
}

void Mesh::scale_vertices(float s) {
    for (auto& surf : surfaces)
        for (auto& p : surf.positions) p *= s;
    // The positions changed, so the version must move for a backend to upload them again.
    stamp.touch();
}

}  // namespace velk
